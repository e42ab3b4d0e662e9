#pragma once
// TCommonClass: the hand-over of a command line to a running client (uCommon_handover.cpp),
// apart from the network routines so that a second start needs no network library.

#include <QByteArray>
#include <QString>

#include <optional>

// The copy-data kind of a handed-over command line.
constexpr quint32 COPYDATA_CMDLINE = 1307;

namespace TCommonClass {

// Sends text to the window of windowClass (kind COPYDATA_CMDLINE); the frame carries its
// length, so no terminating zero is sent. std::nullopt when no such window listens, else its
// reply.
std::optional<qint64> SendCopyData(const QString& windowClass, const QByteArray& text);

}  // namespace TCommonClass

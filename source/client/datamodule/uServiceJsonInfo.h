#pragma once
// TServiceJsonInfo: the service-information file of the product's server. Holds the file's
// address and reads a downloaded copy into its counters and into the product records.

#include <QByteArray>
#include <QString>

#include "uUpdateFromMainJsonInfo.h"

#include <functional>

class TServiceJsonInfo {
public:
    // Asked when the service is closed: the caption and text of the box that ends the program.
    using TServiceClosedBox = std::function<void(const QString& caption, const QString& text)>;
    // True while the user holds Shift and Control down: the service state is then not looked at.
    using TKeysHeld = std::function<bool()>;

    explicit TServiceJsonInfo(QString url, TServiceClosedBox serviceClosedBox = {},
                              TKeysHeld shiftAndControlDown = {});

    // 0 when the file was read; 1 when a required section is missing (nothing stored); 11 when
    // the service is not open (the box has been asked for). Throws std::runtime_error naming the
    // failure when the text is no JSON object, a plug-in section is missing or a value has the
    // wrong type; the sections read before the failure stay written.
    int GetJsonInfo(const QByteArray& content);

    QString Url;
    qint32 InstallVer = 0;
    qint32 CurrentCount = 0;
    qint32 MustCount = 0;
    // The JSON text of the embedded update manifest; empty when the file had none.
    QString UpdateFromMainText;
    // That manifest's entries for this installation, refilled by every read that has one.
    TUpdateFromMainJsonInfo UpdateFromMain;

private:
    TServiceClosedBox FServiceClosedBox;
    TKeysHeld FShiftAndControlDown;
};

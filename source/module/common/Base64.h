#pragma once
// Base64 of the P2P signalling packets. The decoder is lenient on purpose: peers send texts
// that standard decoders reject, so only the length is checked.

#include <QByteArray>
#include <QString>

#include <stdexcept>

class Base64FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString Base64Encode(const QByteArray& data);
// Throws Base64FormatError("Base64: Incorrect string format") when the length is not a
// multiple of 4; any character outside the alphabet counts as 63.
QByteArray Base64Decode(const QString& text);
// The same decoding over the whole groups of 4 characters only; never throws.
QByteArray Base64DecodeWholeGroups(const QString& text);

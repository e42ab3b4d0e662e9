/*
 * Converts bytes to Base64 text and back. Decoding runs through appendGroup, which turns four
 * characters into at most three bytes; the strict entry point tests the length and then hands over
 * to the whole-groups one, which drops a leftover of one to three characters.
 */
#include "Base64.h"

namespace {

int sextetValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
        return u - u'A';
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 26;
    if (u >= u'0' && u <= u'9')
        return u - u'0' + 52;
    if (u == u'+')
        return 62;
    return 63;
}

void appendGroup(QByteArray& out, const QString& text, qsizetype start, bool lastGroup) {
    quint32 bits = 0;
    for (qsizetype i = 0; i < 4; ++i)
        bits = (bits << 6) | quint32(sextetValue(text[start + i]));
    int byteCount = 3;
    // Padding counts only in the final group: "QQ==" yields the single byte 0x41. The '=' signs
    // read as 63, but their bits fall in the bytes cut off here.
    if (lastGroup && text[start + 2] == u'=') {
        byteCount = 1;
    } else if (lastGroup && text[start + 3] == u'=') {
        byteCount = 2;
    }
    const char bytes[3] = {char(bits >> 16), char(bits >> 8), char(bits)};
    out.append(bytes, byteCount);
}

}  // namespace

QString Base64Encode(const QByteArray& data) {
    return QString::fromLatin1(data.toBase64());
}

QByteArray Base64DecodeWholeGroups(const QString& text) {
    const qsizetype wholeLength = text.size() - text.size() % 4;
    QByteArray out;
    out.reserve(wholeLength / 4 * 3);
    for (qsizetype start = 0; start < wholeLength; start += 4)
        appendGroup(out, text, start, start + 4 == wholeLength);
    return out;
}

QByteArray Base64Decode(const QString& text) {
    if (text.size() % 4 != 0)
        throw Base64FormatError("Base64: Incorrect string format");
    return Base64DecodeWholeGroups(text);
}

#pragma once
// TEncryptClass: the stored-value cipher and the digests that the server checks. Texts are
// taken as their bytes in the server's code page, so the results match byte for byte.

#include <QByteArray>
#include <QString>

class TEncryptClass {
public:
    TEncryptClass() = delete;

    // AES-256 in CBC mode, key = SHA-256 of the pass phrase, vector = the encrypted zero
    // block, no padding (a short last block is XORed with the next key stream block), Base64.
    static QString CryptString(bool Encrypt, const QString& Text, const QString& PassPhrase);
    static QByteArray EncryptBytes(const QByteArray& plain, const QByteArray& passPhrase);
    static QByteArray DecryptBytes(const QByteArray& cipher, const QByteArray& passPhrase);

    // Lower-case hex digests; empty for an empty text.
    static QString Md5Hex(const QString& Text);
    static QString Sha256Hex(const QString& Text);
    static QString BytesToHex(const QByteArray& Bytes);

    // The text's bytes in the server's code page.
    static QByteArray CodePageBytes(const QString& text);
    static QString FromCodePageBytes(const QByteArray& bytes);
};

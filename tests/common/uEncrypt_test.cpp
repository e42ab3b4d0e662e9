/*
 * Checks string encryption, digests and Base64 against a second implementation built on OpenSSL
 * and against fixed values. Text passes through code page bytes, then the cipher, then Base64, and
 * decryption takes the same path backwards. The oracle repeats only the cipher step on bytes, so
 * the tests hand it bytes already in the code page and encode its result themselves. Further cases
 * pin down what happens to damaged stored text, which decryption tolerates and the strict decoder
 * rejects when its length is wrong.
 */
#include "uEncrypt.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <QCryptographicHash>

#include <cstdlib>

#include "Base64.h"

namespace {

// Plain ASCII, so the bytes given to the oracle and the QString given to the class stand for the
// same phrase.
const QByteArray kPhrase = "Quandrivole:plumet up tawk zivonar of glyde";

// An independent reading of the stored-value cipher: CBC over the whole blocks, then CFB-128
// for the tail with the last ciphertext block as its vector.
QByteArray oracleEncrypt(const QByteArray& plain, const QByteArray& phrase) {
    unsigned char key[32];
    // SHA-256 yields 32 bytes, exactly the key length of AES-256, so a phrase of any length fits.
    EVP_Digest(phrase.constData(), size_t(phrase.size()), key, nullptr, EVP_sha256(), nullptr);
    const unsigned char zero[16] = {};
    unsigned char iv[16];
    int n = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    // The starting vector is not stored with the text: it is one zero block encrypted with the
    // key, so it follows from the phrase alone. The context is then set up again for the next
    // mode.
    EVP_EncryptUpdate(ctx, iv, &n, zero, 16);

    // Integer division rounds down to full blocks: 33 bytes give 32 here and a tail of 1, while 15
    // bytes give 0 and are all tail.
    const int whole = int(plain.size()) / 16 * 16;
    // The output is as long as the input, since the tail is handled as a stream and no padding is
    // added.
    QByteArray out(plain.size(), '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const auto* p = reinterpret_cast<const unsigned char*>(plain.constData());
    if (whole > 0) {
        EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, o, &n, p, whole);
    }
    if (plain.size() > whole) {
        // With 17 bytes the last byte is chained to ciphertext bytes 0 to 15. With 5 bytes no
        // block precedes it, so the starting vector is used.
        const unsigned char* chain = whole > 0 ? o + whole - 16 : iv;
        EVP_EncryptInit_ex(ctx, EVP_aes_256_cfb128(), nullptr, key, chain);
        EVP_EncryptUpdate(ctx, o + whole, &n, p + whole, int(plain.size()) - whole);
    }
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

// The letters repeat every 26 bytes, not every 16, so neighbouring blocks differ and a mix-up of
// blocks would show.
QByteArray textOfLength(int length) {
    QByteArray text;
    for (int i = 0; i < length; ++i)
        text.append(char('a' + i % 26));
    return text;
}

TEST(TEncryptClassTest, MatchesIndependentCipherForEveryTailLength) {
    // The lengths sit on both sides of each block boundary: empty, tail only (1, 5, 15), whole
    // blocks only (16, 32) and blocks with a tail (17, 31, 33).
    for (int length : {0, 1, 5, 15, 16, 17, 31, 32, 33}) {
        SCOPED_TRACE(length);
        const QString plain = QString::fromLatin1(textOfLength(length));
        const QString stored =
            TEncryptClass::CryptString(true, plain, QString::fromLatin1(kPhrase));
        EXPECT_EQ(stored, Base64Encode(oracleEncrypt(textOfLength(length), kPhrase)));
        // Once decoded, the stored text has exactly the plain length, so it carries no padding,
        // vector or header.
        EXPECT_EQ(Base64DecodeWholeGroups(stored).size(), length);
        EXPECT_EQ(TEncryptClass::CryptString(false, stored, QString::fromLatin1(kPhrase)), plain);
    }
}

TEST(TEncryptClassTest, KoreanTextIsEncryptedAndDigestedAsCodePageBytes) {
    // Without this variable the default code page applies, and the expected bytes below are
    // written for that one.
    unsetenv("NEMRIX_CODEPAGE");
    const QString korean = QStringLiteral("비밀번호");
    const QByteArray cp949("\xBA\xF1\xB9\xD0\xB9\xF8\xC8\xA3");
    // Four syllables of two bytes each. The checks below compare with these bytes, so they mean
    // nothing if the conversion is off, hence the assert.
    ASSERT_EQ(TEncryptClass::CodePageBytes(korean), cp949);

    const QString stored = TEncryptClass::CryptString(true, korean, QString::fromLatin1(kPhrase));
    EXPECT_EQ(stored, Base64Encode(oracleEncrypt(cp949, kPhrase)));
    EXPECT_EQ(TEncryptClass::CryptString(false, stored, QString::fromLatin1(kPhrase)), korean);
    EXPECT_EQ(
        TEncryptClass::Md5Hex(korean),
        QString::fromLatin1(QCryptographicHash::hash(cp949, QCryptographicHash::Md5).toHex()));
}

TEST(TEncryptClassTest, FiveBytesGiveEightCharactersAndTheSameTextTwice) {
    const QString first =
        TEncryptClass::CryptString(true, QStringLiteral("hello"), QStringLiteral("k"));
    // Five bytes fill one group of three and leave two, which makes 2 * 4 = 8 characters with a
    // single "=" at the end. Nothing random goes in, so equal text and phrase always give equal
    // stored text.
    EXPECT_EQ(first.size(), 8);
    EXPECT_TRUE(first.endsWith(u'='));
    EXPECT_EQ(TEncryptClass::CryptString(true, QStringLiteral("hello"), QStringLiteral("k")),
              first);
    EXPECT_NE(TEncryptClass::CryptString(true, QStringLiteral("hello"), QStringLiteral("j")),
              first);
}

// Stored text from an older or damaged setting: a trailing partial group is dropped and a
// character outside the alphabet reads as "/", so each decrypts as its well-formed twin.
TEST(TEncryptClassTest, MalformedStoredTextDecryptsAsItsWellFormedPart) {
    const QString key = QStringLiteral("k");
    const QString stored = TEncryptClass::CryptString(true, QStringLiteral("hello"), key);
    // The 8 stored characters become 9 here and 11 in the next check. Only whole groups of four
    // are read, so the added 1 or 3 characters have no effect.
    EXPECT_EQ(TEncryptClass::CryptString(false, stored + QStringLiteral("Q"), key), u"hello");
    EXPECT_EQ(TEncryptClass::CryptString(false, stored + QStringLiteral("ab="), key), u"hello");
    // In "A-B C" the fifth character is dropped and the hyphen and blank read as "/", which leaves
    // "A/B/". A lone "=" is less than a group and counts as empty.
    const std::pair<const char*, const char*> twins[] = {
        {"abcde", "abcd"}, {"!!!!", "////"}, {"A-B C", "A/B/"}, {"=", ""}};
    for (const auto& [malformed, wellFormed] : twins) {
        SCOPED_TRACE(malformed);
        EXPECT_EQ(TEncryptClass::CryptString(false, QString::fromLatin1(malformed), key),
                  TEncryptClass::CryptString(false, QString::fromLatin1(wellFormed), key));
    }
    EXPECT_EQ(TEncryptClass::CryptString(false, QString(), key), QString());
}

TEST(TEncryptClassTest, DigestsAreLowerCaseHexAndEmptyForEmptyText) {
    EXPECT_EQ(TEncryptClass::Md5Hex(QStringLiteral("abc")), u"900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(TEncryptClass::Sha256Hex(QStringLiteral("abc")),
              u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Empty text gives an empty string, not the digest of zero bytes.
    EXPECT_EQ(TEncryptClass::Md5Hex(QString()), QString());
    EXPECT_EQ(TEncryptClass::Sha256Hex(QString()), QString());
    // The length is passed because the first byte is zero and would otherwise end the string at
    // once.
    EXPECT_EQ(TEncryptClass::BytesToHex(QByteArray("\x00\xAB\x7F", 3)), u"00ab7f");
}

TEST(Base64Test, DecoderChecksOnlyTheLength) {
    struct Case {
        const char* text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"", QByteArray()},
        {"QQ==", QByteArray("A")},
        {"QUI=", QByteArray("AB")},
        {"QUJD", QByteArray("ABC")},
        // Blank and '-' count as 63, the value of '/'.
        {"QQ-/", QByteArray::fromBase64("QQ//")},
        {"QQ /", QByteArray::fromBase64("QQ//")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Base64Decode(QString::fromLatin1(c.text)), c.bytes);
    }
    try {
        // One full group and one character over. Unlike decryption, which drops such a remainder,
        // this decoder throws.
        Base64Decode(QStringLiteral("QUJDR"));
        FAIL() << "a length of 5 must fail";
    } catch (const Base64FormatError& error) {
        EXPECT_STREQ(error.what(), "Base64: Incorrect string format");
    }
    EXPECT_EQ(Base64Encode(QByteArray("AB")), u"QUI=");
}

}  // namespace

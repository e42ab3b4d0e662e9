// The certificate sign-on's texts and the record made through a stand-in of the customer's
// library (AES with a fresh key and IV, Base64), installed in the program folder.

#include "untEPKIWCtl.h"

#include "../common/settings_fixture.h"

#include <QFile>
#include <QUrl>

#include <openssl/evp.h>

#include <gtest/gtest.h>

namespace {

// The escapes use lower-case hex digits, and a character outside ASCII gives one escape for each
// of its UTF-8 bytes.
TEST(EpkiTexts, TheEncodingKeepsThePortalsCharactersAndEncodesTheRest) {
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"AZaz09*@._-$!'()", "AZaz09*@._-$!'()"},
        {"a b", "a+b"},
        {"x=1&y=2", "x%3d1%26y%3d2"},
        {"ab+/=", "ab%2b%2f%3d"},
        {"\xed\x95\x9c", "%ed%95%9c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EpkiUrlEncode(c.text), QByteArray(c.encoded)) << c.text;
    }
    // The link is encoded as a single value, so its own '&' and '=' cannot be taken for further
    // fields of the body.
    EXPECT_EQ(EpkiLinkBody(QStringLiteral("http://h/p?a=1&b=c d")),
              "alLink=http%3a%2f%2fh%2fp%3fa%3d1%26b%3dc+d");
}

TEST(EpkiTexts, TheAddressesCarryTheRecordsValuesInTheirOrder) {
    TEpkiInfo info;
    info.EncryptedId = QStringLiteral("E");
    info.Key = QStringLiteral("K");
    info.IV = QStringLiteral("I");
    EXPECT_EQ(EpkiConfirmUrl(QStringLiteral("portal:81"), info),
              "http://portal:81/cz/ci/urm/NotiQuickMenuLogin.do?alId=E&alKey=K&alIV=I");
    // An empty record still yields all three names with empty values.
    EXPECT_EQ(EpkiLinkUrl(QStringLiteral("p"), TEpkiInfo{}),
              "http://p/cz/ci/urm/NotiMoveLink.do?alId=&alKey=&alIV=");
}

class EpkiLibrary : public SettingsTest {
protected:
    void SetUp() override {
        // Comes first because path() refers to the folder that the base class prepares.
        SettingsTest::SetUp();
        // Cleared before and after each test, so a refusal can't leak in from the environment or
        // on to the next test.
        unsetenv("NEMRIX_EPKI_STAND_IN_REFUSE");
        ASSERT_TRUE(QFile::copy(QStringLiteral(STAND_IN_EPKI), path("libepkiapi.so")));
    }
    void TearDown() override { unsetenv("NEMRIX_EPKI_STAND_IN_REFUSE"); }
};

// Undoes the layers from the outside in: the percent escapes first, because they hide the '+', '/'
// and '=' of the Base64 text beneath.
QByteArray FromPortal(const QString& text) {
    return QByteArray::fromBase64(QByteArray::fromPercentEncoding(text.toLatin1()));
}

// Expects a key and an IV of 16 bytes each, as AES-128 in CBC mode reads that many from the
// pointers. The buffer has one spare block, which OpenSSL asks for. The padding is removed in the
// final step: for the 8 bytes of "kim.user" the update writes nothing yet, and the final call
// delivers all 8.
QByteArray Decrypt(const QByteArray& cipher, const QByteArray& key, const QByteArray& iv) {
    EVP_CIPHER_CTX* work = EVP_CIPHER_CTX_new();
    QByteArray plain(cipher.size() + 16, '\0');
    int length = 0;
    int last = 0;
    EVP_DecryptInit_ex(work, EVP_aes_128_cbc(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.constData()),
                       reinterpret_cast<const unsigned char*>(iv.constData()));
    EVP_DecryptUpdate(work, reinterpret_cast<unsigned char*>(plain.data()), &length,
                      reinterpret_cast<const unsigned char*>(cipher.constData()),
                      int(cipher.size()));
    EVP_DecryptFinal_ex(work, reinterpret_cast<unsigned char*>(plain.data()) + length, &last);
    EVP_CIPHER_CTX_free(work);
    plain.resize(length + last);
    return plain;
}

TEST_F(EpkiLibrary, TheRecordCarriesTheIdEncryptedUnderAFreshKeyAndIv) {
    const auto info = EPKI_GET_INFO(QStringLiteral("kim.user"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->UserId, "kim.user");
    ASSERT_FALSE(info->EncryptedId.isEmpty());
    // The key and IV travel in the record in the same encoding as the id, so all three are
    // unpacked alike.
    EXPECT_EQ(Decrypt(FromPortal(info->EncryptedId), FromPortal(info->Key), FromPortal(info->IV)),
              "kim.user");
    // Every request draws a new key.
    EXPECT_NE(EPKI_GET_INFO(QStringLiteral("kim.user"))->Key, info->Key);
}

TEST_F(EpkiLibrary, AFailingStepLeavesTheRecordWithTheIdOnly) {
    // The calls are refused one at a time, each setenv overwriting the last. A record is returned
    // in every case, so its presence does not prove the encryption worked; that shows in
    // EncryptedId.
    for (const char* refused : {"EPKI_API_Init", "EPKI_CRYPT_GenKeyAndIV", "EPKI_BINSTR_SetData"}) {
        setenv("NEMRIX_EPKI_STAND_IN_REFUSE", refused, 1);
        const auto info = EPKI_GET_INFO(QStringLiteral("kim"));
        ASSERT_TRUE(info) << refused;
        EXPECT_EQ(info->UserId, "kim");
        EXPECT_TRUE(info->EncryptedId.isEmpty()) << refused;
    }
}

TEST_F(EpkiLibrary, AMissingOrUntrustedLibraryMakesNoRecord) {
    // The library's content is unchanged from the passing tests; what differs is its permissions,
    // which now let other users write to it.
    QFile::setPermissions(path("libepkiapi.so"), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ReadOther | QFile::WriteOther);
    EXPECT_FALSE(EPKI_GET_INFO(QStringLiteral("kim")));
    // The second case: no file at all has the same outcome, and no module stays assigned
    // afterwards.
    QFile::remove(path("libepkiapi.so"));
    EXPECT_FALSE(EPKI_GET_INFO(QStringLiteral("kim")));
    EXPECT_FALSE(EPKI_MODULE_ASSIGNED());
}

}  // namespace

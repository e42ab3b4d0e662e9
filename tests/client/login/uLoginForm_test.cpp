/*
 * Checks how a log-in becomes the text of an HTTP form. PrepareLoginCredentials turns company, id
 * and password into the user name and password to send, BuildLoginFormBody joins these with the
 * device, info and colour fields, and LoginFormValue covers the encoding of a single value. The
 * tests take these steps apart, so a failure tells whether the credentials, the encoding or the
 * field order changed.
 */
#include "uLoginForm.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

TEST(LoginForm, ValuesAreEncodedByteWiseAfterTheCodePage) {
    // The code page decides which characters survive, but the bytes written are UTF-8: the Hangul
    // syllable comes out as EA B0 80, while the emoji has already become '?', which is then
    // escaped as %3F.
    const std::pair<QString, QByteArray> cases[] = {
        {"AZaz09!$'()*-.@_", "AZaz09!$'()*-.@_"},
        {"a b", "a+b"},
        {"~", "%7E"},
        {"[Z]ACME.kim", "%5BZ%5DACME.kim"},
        {QString("a") + QChar(0x0F) + "b", "a%0Fb"},
        {"&=+%/", "%26%3D%2B%25%2F"},
        {QString::fromUtf8("가"), "%EA%B0%80"},
        // A character the code page lacks reaches the server as the code page's '?'.
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "%3F"},
        {"#1a2b3c", "%231a2b3c"},
        {"", ""},
    };
    for (const auto& [value, encoded] : cases)
        EXPECT_EQ(LoginFormValue(value), encoded) << value.toStdString();
}

// The body is compared as one string, so a moved, missing or renamed field fails. Fields left
// unset here, such as authKind and tabmenu, still appear with an empty value.
TEST(LoginForm, BodyHasTheFieldsInTheServersOrder) {
    TLoginFormFields f;
    f.UserName = "ACME.kim";
    f.Password = "pw";
    f.CompanyCode = "ACME";
    f.DeviceId = "dev";
    f.DeviceMacAddress = "00-11";
    f.DeviceName = "my pc";
    f.Lang = "1042";
    f.AppVersion = "1.0.0.1";
    f.OsVersion = "Linux 6";
    f.Info = {"/auth_nonce", "n", ""};
    // Colours go to their names by position alone, the first to formBgColor and the tenth to
    // borderInnerColor.
    f.Colors = {"#000001", "#000002", "#000003", "#000004", "#000005",
                "#000006", "#000007", "#000008", "#000009", "#00000A"};
    EXPECT_EQ(BuildLoginFormBody(f),
              "j_username=ACME.kim&j_password=pw&authKind=&companyCode=ACME&deviceId=dev"
              "&deviceMacAddress=00-11&deviceName=my+pc&deviceType=P&lang=1042"
              "&appVersion=1.0.0.1&osVersion=Linux+6&userType=AGENT&tabmenu="
              "&info1=%2Fauth_nonce&info2=n&info3="
              "&formBgColor=%23000001&captionBgColor=%23000002"
              "&captionTextColorActive=%23000003&captionTextColorInactive=%23000004"
              "&buttonBgColor=%23000005&buttonTextColor=%23000006"
              "&buttonTextColorOver=%23000007&panelBottomColor=%23000008"
              "&borderOuterColor=%23000009&borderInnerColor=%2300000A");
}

// Takes bytes rather than a QString so that each test states the encoding that is hashed.
QString Md5OfBytes(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

TEST(LoginForm, NormalModeSendsTheDigestOfThePasswordsCodePageBytes) {
    const auto plain = PrepareLoginCredentials("ACME", "kim", " pw ", false, {});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->AuthKind, "");
    EXPECT_EQ(plain->LoginUserName, "ACME.kim");
    EXPECT_EQ(plain->LoginPassword, Md5OfBytes(" pw "));  // blanks around it are kept
    EXPECT_EQ(plain->EncPassword, plain->LoginPassword);

    // Hangul: the bytes of CP949, not of UTF-8.
    const auto hangul = PrepareLoginCredentials("ACME", "kim", QString::fromUtf8("가"), false, {});
    ASSERT_TRUE(hangul);
    EXPECT_EQ(hangul->LoginPassword, Md5OfBytes("\xB0\xA1"));
}

// The one-time texts take the place of the typed password and are joined by the character 0x0F, so
// "a", "b", "c" is encoded as a%0Fb%0Fc. No digest is made, hence the unset EncPassword, and three
// empty texts give no credentials at all.
TEST(LoginForm, CredentialModeJoinsTheOneTimeTextsAndNeedsAtLeastOne) {
    const auto cred = PrepareLoginCredentials("ACME", "kim", "ignored", true, {"a", "b", "c"});
    ASSERT_TRUE(cred);
    EXPECT_EQ(cred->AuthKind, "[Z]");
    EXPECT_EQ(cred->LoginUserName, "[Z]ACME.kim");
    EXPECT_EQ(LoginFormValue(cred->LoginPassword), "a%0Fb%0Fc");
    EXPECT_FALSE(cred->EncPassword);
    EXPECT_FALSE(PrepareLoginCredentials("ACME", "kim", "pw", true, {"", "", ""}));
}

}  // namespace

/*
 * Checks how the server's answers to a log-in are read and acted on. ReadLoginReply parses the
 * text, DecideLoginReply picks the outcome, message box and log line, and ApplyLoginUserInfo
 * copies the user and permissions into a TMyInfo. The tests feed literal JSON through these steps,
 * including broken and incomplete texts. ReadLogonCheckReply belongs to a separate answer and has
 * its own result type.
 */
#include "uLoginReply.h"

#include "uEncrypt.h"

#include <gtest/gtest.h>

namespace {

// The text goes in twice: parsed for the decision, and raw because the log line of an unknown
// answer quotes it. The attempt count of 0 stands for the first look at the reply.
TLoginReplyAction Decide(const QString& text, int attemptCount = 0) {
    return DecideLoginReply(ReadLoginReply(text), text, attemptCount);
}

TEST(LoginReply, EveryResultCodeShowsItsBox) {
    struct Case {
        const char* json;
        TLoginReplyKind kind;
        QString box;
        bool focusPassword;
    };
    // Several rows share this sentence, either alone or with the failure counts added behind it.
    const QString wrong = QString::fromUtf8("로그인 비밀번호가 일치하지 않습니다.");
    // DETAIL outranks RESULT: NOT_USER is refused although RESULT says SUCCESS. CHECK_FAIL_COUNT
    // decides how wrong passwords are told: with "Y", counts 2 and "5" are added to the sentence,
    // one given as a number and one as a string. NOT_PASSWORD_OVER means a locked account only
    // with "Y"; with "N" it is treated as a plain wrong password. HTML and a JSON array end in the
    // same general error as an unknown code.
    const Case cases[] = {
        {R"({"DETAIL":"","RESULT":"SUCCESS","USER_INFO":{"NUR_UUID":"u1"}})",
         TLoginReplyKind::Success, "", false},
        {R"({"DETAIL":"NOT_USER","RESULT":"SUCCESS"})", TLoginReplyKind::FailBox,
         QString::fromUtf8("해당 사용자가 존재하지 않습니다."), false},
        {R"({"RESULT":"SESSION_OUT"})", TLoginReplyKind::FailBox,
         QString::fromUtf8("로그인 세션이 만료되었습니다. 다시 로그인하세요."), false},
        {R"({"DETAIL":"INVALID_IP"})", TLoginReplyKind::FailBox,
         QString::fromUtf8("허용된 아이피 정보가 아닙니다."), false},
        {R"({"DETAIL":"FAIL_DEVICE"})", TLoginReplyKind::FailBox,
         QString::fromUtf8("이 PC에서 사용하려면 사용자 인증을 받아야 합니다.\r\n"
                           "본인의 이메일을 확인하여 이 PC를 인증해 주세요."),
         false},
        {R"({"DETAIL":"PERMISSION_FAIL"})", TLoginReplyKind::FailBox,
         QString::fromUtf8("사용 권한이 없는 사용자입니다."), false},
        {R"({"DETAIL":"NOT_PASSWORD"})", TLoginReplyKind::FailBox, wrong, true},
        {R"({"DETAIL":"NOT_PASSWORD","CHECK_FAIL_COUNT":"Y","OVER_NOW_COUNT":2,"OVER_MAX_COUNT":"5"})",
         TLoginReplyKind::FailBox,
         wrong + QString::fromUtf8(" 2회 실패\r\n5회 이상 실패시 계정이 잠깁니다."), true},
        {R"({"DETAIL":"NOT_PASSWORD_OVER","CHECK_FAIL_COUNT":"N"})", TLoginReplyKind::FailBox,
         wrong, true},
        {R"({"DETAIL":"NOT_PASSWORD_OVER","CHECK_FAIL_COUNT":"Y","OVER_MAX_COUNT":"5"})",
         TLoginReplyKind::FailBox,
         QString::fromUtf8("비밀번호가 5회 이상 실패하여 계정이 잠겼습니다.\r\n"
                           "관리자에게 문의하여 잠금을 해제하시기 바랍니다."),
         false},
        // A count that looks like a format directive is only text.
        {R"({"DETAIL":"NOT_PASSWORD","CHECK_FAIL_COUNT":"Y","OVER_NOW_COUNT":"%n%s","OVER_MAX_COUNT":"5"})",
         TLoginReplyKind::FailBox,
         wrong + QString::fromUtf8(" %n%s회 실패\r\n5회 이상 실패시 계정이 잠깁니다."), true},
        {R"({"DETAIL":"NOT_DEPT"})", TLoginReplyKind::FailBox,
         QString::fromUtf8("소속부서가 없습니다. 관리자에게 문의바랍니다."), false},
        {R"({"DETAIL":"NOT_APPROVAL"})", TLoginReplyKind::FailBox,
         QString::fromUtf8("승인되지 않은 사용자입니다."), false},
        {R"({"DETAIL":"NOT_ETC"})", TLoginReplyKind::FailBox,
         QString::fromUtf8("로그인 과정에서 에러가 발생했습니다."), false},
        {R"({"DETAIL":"SOMETHING_NEW"})", TLoginReplyKind::FailBox,
         QString::fromUtf8("로그인 과정에서 에러가 발생했습니다."), false},
        {"<html>500</html>", TLoginReplyKind::FailBox,
         QString::fromUtf8("로그인 과정에서 에러가 발생했습니다."), false},
        {"[1,2]", TLoginReplyKind::FailBox,
         QString::fromUtf8("로그인 과정에서 에러가 발생했습니다."), false},
    };
    for (const Case& c : cases) {
        const TLoginReplyAction action = Decide(QString::fromUtf8(c.json));
        EXPECT_EQ(action.Kind, c.kind) << c.json;
        EXPECT_EQ(action.BoxText, c.box) << c.json;
        // The focus returns to the password edit only where typing it again can help, so a locked
        // account leaves it alone.
        EXPECT_EQ(action.FocusPassword, c.focusPassword) << c.json;
    }
    // A code that merely begins like NOT_APPROVAL must still produce some message. Which one is
    // left open here.
    EXPECT_FALSE(Decide(R"({"DETAIL":"NOT_APPROVAL_BRASKOMILDE"})").BoxText.isEmpty());
}

// The attempt count limits the box: counts 0 and 1 still show it, while 2 turns the same text into
// Ignored with just a log line.
TEST(LoginReply, UnknownCodesAndUnreadableTextsBoxOnlyOnTheFirstTick) {
    for (const QString& text : {QString(R"({"DETAIL":"X"})"), QString("not json")}) {
        EXPECT_EQ(Decide(text, 1).Kind, TLoginReplyKind::FailBox);
        const TLoginReplyAction late = Decide(text, 2);
        EXPECT_EQ(late.Kind, TLoginReplyKind::Ignored);
        EXPECT_TRUE(late.LogLine.startsWith("CallbackGetText_UserLogon AUTH FAIL"))
            << late.LogLine.toStdString();
    }
    // The raw reply closes the line, so a code the client does not know can be found in the log.
    EXPECT_EQ(Decide(R"({"DETAIL":"X"})").LogLine,
              R"(CallbackGetText_UserLogon AUTH FAIL 3 - {"DETAIL":"X"})");
}

TEST(LoginReply, ASuccessWithoutAUsableUserIsRefused) {
    // The number in the log tells how far the reading got: 2 when USER_INFO is absent or not an
    // object, 1 when it lacks NUR_UUID, and 0 when the UUID is there but blank. The user sees the
    // same box for each.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"RESULT":"SUCCESS"})", "AUTH FAIL 2"},
        {R"({"RESULT":"SUCCESS","USER_INFO":"x"})", "AUTH FAIL 2"},
        {R"({"RESULT":"SUCCESS","USER_INFO":{}})", "AUTH FAIL 1"},
        {R"({"RESULT":"SUCCESS","USER_INFO":{"NUR_UUID":"   "}})", "AUTH FAIL 0"},
    };
    for (const auto& [json, log] : cases) {
        const TLoginReplyAction action = Decide(json);
        EXPECT_EQ(action.Kind, TLoginReplyKind::AuthFail) << json;
        EXPECT_TRUE(action.LogLine.endsWith(log)) << json;
        EXPECT_EQ(action.BoxText, QString::fromUtf8("올바른 로그인 인증이 아닙니다."));
    }
}

TEST(LoginReply, ASuccessFillsTheUserAndPermissions) {
    TMyInfo info;
    info.UserID = "kim";
    // Set beforehand to prove that a reply without this permission leaves the old value, whereas
    // an absent GPS_MOBILE_USE ends up empty.
    info.GpsP2PFileGWUse = "Y";
    ApplyLoginUserInfo(ReadLoginReply(R"({"RESULT":"SUCCESS",
        "USER_INFO":{"NUR_UUID":" u-1 ","NUR_NIC":"Kim","NUR_GCODE":"G1","NGP_NAME":"Dev",
                     "NUR_THUMB_PIC":"t.png","AUTH_PC_YN":"Y","AUTH_MOBILE_YN":"N",
                     "NUR_OLD_MSG_GET":"Y"},
        "PERMISSION":{"GPS_WEB_USE":"Y","GPS_ALARMEX09_USE":"Y","GPS_P2PFILE_SIZE":"5",
                      "GPS_P2PFILE_P2P_USE":"Y","GPS_HISTORY_LIMIT_CHAT":30,
                      "GPS_HISTORY_LIMIT_NOTE_USER":"7"}})"),
                       info);
    EXPECT_EQ(info.UserUUID, "u-1");
    // The digest is made from the trimmed UUID; hashing " u-1 " as received would give another
    // value.
    EXPECT_EQ(info.EncUserUUID, TEncryptClass::Sha256Hex("u-1"));
    // The reply holds no user id, so this digest comes from the UserID that was set before the
    // call.
    EXPECT_EQ(info.EncUserID, TEncryptClass::Sha256Hex("kim"));
    EXPECT_EQ(info.NickName, "Kim");
    EXPECT_EQ(info.GroupName, "Dev");
    EXPECT_EQ(info.OldMsgGetYN, "Y");
    EXPECT_EQ(info.GpsWebUse, "Y");
    EXPECT_EQ(info.GpsAlarmEx09Use, "Y");
    EXPECT_EQ(info.GpsMobileUse, "");  // absent: empty
    // The permission is in megabytes and the field in bytes: "5" becomes 5 * 1048576 = 5242880.
    EXPECT_EQ(info.GpsP2PFileSize, 5242880);
    EXPECT_EQ(info.GpsP2PFileP2PUse, "Y");
    EXPECT_EQ(info.GpsP2PFileGWUse, "Y");  // absent: unchanged
    EXPECT_EQ(info.GpsP2PFileMaxUser, 10);
    // Limits are accepted both as a JSON number, like this 30, and as a string, like the "7"
    // below. The two absent ones end at different values, 0 and 90.
    EXPECT_EQ(info.HistoryLimitChat, 30);
    EXPECT_EQ(info.HistoryLimitChatUser, 0);
    EXPECT_EQ(info.HistoryLimitNote, 90);
    EXPECT_EQ(info.HistoryLimitNoteUser, 7);
}

TEST(LoginReply, BadNumbersFallBackAndTheFileSizeIsClamped) {
    // The keys are JSON fragments, so "abc" keeps its quotes while 1.5 and true go in bare. The
    // largest 64-bit number would overflow when multiplied by 1048576, so it is cut to
    // 8796093022207 megabytes first, which gives 9223372036853727232 bytes.
    const std::pair<const char*, qint64> sizes[] = {
        {R"("abc")", 0}, {"1.5", 0},
        {"true", 0},     {R"("9223372036854775807")", (INT64_MAX / 1048576) * 1048576},
        {"1e300", 0},
    };
    for (const auto& [value, bytes] : sizes) {
        TMyInfo info;
        // Both %1 marks are replaced by the same value, so each row tests the size and the user
        // limit together.
        ApplyLoginUserInfo(
            ReadLoginReply(
                QString(R"({"PERMISSION":{"GPS_P2PFILE_SIZE":%1,"GPS_P2PFILE_MAX_USER":%1,
                                      "GPS_P2PFILE_P2P_USE":"N","GPS_P2PFILE_GW_USE":"N"}})")
                    .arg(value)),
            info);
        EXPECT_EQ(info.GpsP2PFileSize, bytes) << value;
        // The user limit has no clamping: even the huge number that is valid as a size falls back
        // to 10 here.
        EXPECT_EQ(info.GpsP2PFileMaxUser, 10) << value;
        EXPECT_EQ(info.GpsP2PFileP2PUse, "N");
        EXPECT_EQ(info.GpsP2PFileGWUse, "N");
    }
}

// Four results keep a refusal, an unknown word and an unreadable text apart. The list's elements
// are counted whatever their type, so an object and a number make 2.
TEST(LoginReply, TheLogonCheckReadsItsResultAndList) {
    const TLogonCheckReply ok = ReadLogonCheckReply(R"({"RESULT":"SUCCESS","LIST":[{"a":1},2]})");
    EXPECT_EQ(ok.Result, TLogonCheckResult::Success);
    ASSERT_TRUE(ok.List);
    EXPECT_EQ(ok.List->size(), 2);
    EXPECT_EQ(ReadLogonCheckReply(R"({"RESULT":"FAIL"})").Result, TLogonCheckResult::Fail);
    EXPECT_EQ(ReadLogonCheckReply(R"({"RESULT":"MAYBE"})").Result, TLogonCheckResult::Other);
    EXPECT_EQ(ReadLogonCheckReply("oops").Result, TLogonCheckResult::NotJson);
}

}  // namespace

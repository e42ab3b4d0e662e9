/*
 * Reads the server's JSON answers to the log-on check and the log-in, and decides what the log-in
 * answer leads to. ReadLoginReply only extracts fields, DecideLoginReply turns them into a kind, a
 * log line and a box text, and ApplyLoginUserInfo copies user and permissions into TMyInfo. The
 * last one does not look at the code itself, so it belongs after a Success decision; on a reply
 * without user data it would empty the user fields.
 */
#include "uLoginReply.h"

#include "uEncrypt.h"
#include "uLoginTexts.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The error text is written only on failure, and the pointer must not be null.
std::optional<QJsonObject> ParseObject(const QString& text, QString* error) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = parseError.errorString();
        return std::nullopt;
    }
    // Valid JSON can still be an array, which has no keys to read.
    if (!doc.isObject()) {
        *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    return doc.object();
}

// Servers send numbers and texts alike; both read as text.
QString JsonText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    // 17 significant digits keep a double exact, and 'g' adds no trailing zeros: 5 reads as "5",
    // not "5.0".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    // A missing key, null, a boolean, an array or an object reads as empty, so callers need just
    // one isEmpty test.
    return {};
}

// Accepts a whole number or a text holding one. Nullopt lets the caller choose its own fallback
// instead of mistaking a bad value for 0.
std::optional<qint64> JsonInt64(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The bound lies just under 2^63 (about 9.223e18), because converting a double outside the
        // range of qint64 is undefined. A fraction such as 1.5 is refused, not rounded.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return qint64(d);
    }
    bool ok = false;
    // Values that are neither number nor text give an empty string here, which fails to parse. "
    // 20 " reads as 20.
    const qint64 n = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Multiplies without signed overflow by clamping first: 20 gives 20971520, while anything beyond
// 8796093022207 megabytes in either direction stays at that limit.
qint64 MegabytesToBytes(qint64 megabytes) {
    constexpr qint64 mega = 1024 * 1024;
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / mega;
    if (megabytes > limit)
        return limit * mega;
    if (megabytes < -limit)
        return -limit * mega;
    return megabytes * mega;
}

QString PasswordText() {
    return LoginText(1293, QStringLiteral("로그인 비밀번호가 일치하지 않습니다."));
}

TLoginReplyAction Box(QString text, bool focusPassword = false) {
    return {TLoginReplyKind::FailBox, QString(), std::move(text), focusPassword};
}

// The user sees the same text each time; the number tells the log which test failed: 2 for no
// USER_INFO object, 1 for an empty or missing NUR_UUID, 0 for one of blanks only.
TLoginReplyAction AuthFail(int n) {
    return {TLoginReplyKind::AuthFail,
            QStringLiteral("CallbackGetText_UserLogon AUTH FAIL %1").arg(n),
            LoginText(1303, QStringLiteral("올바른 로그인 인증이 아닙니다.")), false};
}

// With an attempt count of 0 or 1 the user gets a box; from 2 on the action stays Ignored and
// carries only the log line.
TLoginReplyAction ErrorBoxWhileFirst(QString logLine, int attemptCount) {
    TLoginReplyAction action{TLoginReplyKind::Ignored, std::move(logLine), QString(), false};
    if (attemptCount < 2) {
        action.Kind = TLoginReplyKind::FailBox;
        action.BoxText = LoginText(1318, QStringLiteral("로그인 과정에서 에러가 발생했습니다."));
    }
    return action;
}

}  // namespace

// Text that is no JSON object returns the untouched defaults, and its parse error is dropped.
// ResultText keeps the raw word, so a caller can still tell apart what falls under Other.
TLogonCheckReply ReadLogonCheckReply(const QString& text) {
    QString error;
    const std::optional<QJsonObject> object = ParseObject(text, &error);
    TLogonCheckReply reply;
    if (!object)
        return reply;
    reply.ResultText = JsonText(*object, QStringLiteral("RESULT"));
    if (reply.ResultText == QLatin1String("SUCCESS")) {
        reply.Result = TLogonCheckResult::Success;
        const QJsonValue list = object->value(QStringLiteral("LIST"));
        // A LIST of another type is passed over, and the reply still counts as a success.
        if (list.isArray())
            reply.List = list.toArray();
    } else if (reply.ResultText == QLatin1String("FAIL")) {
        reply.Result = TLogonCheckResult::Fail;
    } else {
        reply.Result = TLogonCheckResult::Other;
    }
    return reply;
}

TLoginReply ReadLoginReply(const QString& text) {
    TLoginReply reply;
    const std::optional<QJsonObject> object = ParseObject(text, &reply.Error);
    if (!object)
        return reply;
    reply.IsJson = true;
    // DETAIL is the more precise code and wins: RESULT "FAIL" with DETAIL "NOT_PASSWORD" gives
    // "NOT_PASSWORD". RESULT counts only when DETAIL is empty or missing.
    reply.Code = JsonText(*object, QStringLiteral("DETAIL"));
    if (reply.Code.isEmpty())
        reply.Code = JsonText(*object, QStringLiteral("RESULT"));
    // Left unset unless it is an object, which is how DecideLoginReply recognises a success
    // without user data.
    const QJsonValue user = object->value(QStringLiteral("USER_INFO"));
    if (user.isObject())
        reply.UserInfo = user.toObject();
    // A missing PERMISSION becomes an empty object, so later lookups find no key and take their
    // fallbacks.
    reply.Permission = object->value(QStringLiteral("PERMISSION")).toObject();
    reply.CountsFailures = JsonText(*object, QStringLiteral("CHECK_FAIL_COUNT")) == "Y";
    reply.OverMaxCount = JsonText(*object, QStringLiteral("OVER_MAX_COUNT"));
    reply.OverNowCount = JsonText(*object, QStringLiteral("OVER_NOW_COUNT"));
    return reply;
}

// Changes nothing itself: the caller carries out the returned action. The text parameter is the
// raw answer and is used only for the log line of an unknown code.
TLoginReplyAction DecideLoginReply(const TLoginReply& reply, const QString& text,
                                   int attemptCount) {
    if (!reply.IsJson) {
        return ErrorBoxWhileFirst(
            QStringLiteral("CallbackGetText_UserLogon AUTH FAIL: ") + reply.Error, attemptCount);
    }
    const QString& code = reply.Code;
    if (code == QLatin1String("SUCCESS")) {
        if (!reply.UserInfo)
            return AuthFail(2);
        const QString uuid = JsonText(*reply.UserInfo, QStringLiteral("NUR_UUID"));
        if (uuid.isEmpty())
            return AuthFail(1);
        // ApplyLoginUserInfo trims the id, so one made of blanks would end up empty there.
        if (uuid.trimmed().isEmpty())
            return AuthFail(0);
        return {TLoginReplyKind::Success, QStringLiteral("Login Auth : OK"), QString(), false};
    }
    if (code == QLatin1String("SESSION_OUT"))
        return Box(
            LoginText(1323, QStringLiteral("로그인 세션이 만료되었습니다. 다시 로그인하세요.")));
    if (code == QLatin1String("INVALID_IP"))
        return Box(LoginText(1325, QStringLiteral("허용된 아이피 정보가 아닙니다.")));
    if (code == QLatin1String("FAIL_DEVICE")) {
        return Box(
            LoginText(1305, QStringLiteral("이 PC에서 사용하려면 사용자 인증을 받아야 합니다.")) +
            CrLf +
            LoginText(1306, QStringLiteral("본인의 이메일을 확인하여 이 PC를 인증해 주세요.")));
    }
    if (code == QLatin1String("PERMISSION_FAIL"))
        return Box(LoginText(1307, QStringLiteral("사용 권한이 없는 사용자입니다.")));
    if (code == QLatin1String("NOT_USER"))
        return Box(LoginText(1309, QStringLiteral("해당 사용자가 존재하지 않습니다.")));
    if (code == QLatin1String("NOT_PASSWORD")) {
        // Without failure counting the two counts mean nothing to the user, so the box has only
        // the plain sentence. Either way the password field gets the focus for another try.
        if (!reply.CountsFailures)
            return Box(PasswordText(), true);
        return Box(
            PasswordText() + QLatin1Char(' ') +
                FillPlaceholder(LoginText(4046, QStringLiteral("%s회 실패")), reply.OverNowCount) +
                CrLf +
                FillPlaceholder(
                    LoginText(1310, QStringLiteral("%s회 이상 실패시 계정이 잠깁니다.")),
                    reply.OverMaxCount),
            true);
    }
    if (code == QLatin1String("NOT_PASSWORD_OVER")) {
        // Without counting, the lock is not mentioned and the box equals that of NOT_PASSWORD.
        // With counting, the focus is not requested, since typing again does not lift the lock.
        if (!reply.CountsFailures)
            return Box(PasswordText(), true);
        return Box(
            FillPlaceholder(LoginText(1311, QStringLiteral("비밀번호가 %s회 이상 실패하여 "
                                                           "계정이 잠겼습니다.")),
                            reply.OverMaxCount) +
            CrLf +
            LoginText(1312, QStringLiteral("관리자에게 문의하여 잠금을 해제하시기 바랍니다.")));
    }
    if (code == QLatin1String("NOT_DEPT"))
        return Box(
            LoginText(1319, QStringLiteral("소속부서가 없습니다. 관리자에게 문의바랍니다.")));
    if (code == QLatin1String("NOT_APPROVAL"))
        return Box(LoginText(1322, QStringLiteral("승인되지 않은 사용자입니다.")));
    if (code == QLatin1String("NOT_APPROVAL_BRASKOMILDE")) {
        return Box(
            QStringLiteral("사내 정보시스템에 통합 로그인한 뒤에 메신저에 로그인할 수 "
                           "있습니다."));
    }
    // The same text as in ErrorBoxWhileFirst, but shown whatever the attempt count.
    if (code == QLatin1String("NOT_ETC"))
        return Box(LoginText(1318, QStringLiteral("로그인 과정에서 에러가 발생했습니다.")));
    // Reached by unknown codes and by an object with neither DETAIL nor RESULT, so the whole
    // answer is logged.
    return ErrorBoxWhileFirst(QStringLiteral("CallbackGetText_UserLogon AUTH FAIL 3 - ") + text,
                              attemptCount);
}

void ApplyLoginUserInfo(const TLoginReply& reply, TMyInfo& info) {
    const QJsonObject user = reply.UserInfo.value_or(QJsonObject());
    const QJsonObject& perm = reply.Permission;
    info.UserUUID = JsonText(user, QStringLiteral("NUR_UUID")).trimmed();
    // Hashes the trimmed id, so UserUUID has to be set first.
    info.EncUserUUID = TEncryptClass::Sha256Hex(info.UserUUID);
    // UserID does not come from the reply; it must already be in info when this runs.
    info.EncUserID = TEncryptClass::Sha256Hex(info.UserID);
    info.NickName = JsonText(user, QStringLiteral("NUR_NIC"));
    info.GroupCode = JsonText(user, QStringLiteral("NUR_GCODE"));
    info.GroupName = JsonText(user, QStringLiteral("NGP_NAME"));
    info.ThumbPic = JsonText(user, QStringLiteral("NUR_THUMB_PIC"));
    info.AuthPcYN = JsonText(user, QStringLiteral("AUTH_PC_YN"));
    info.AuthMobileYN = JsonText(user, QStringLiteral("AUTH_MOBILE_YN"));
    info.OldMsgGetYN = JsonText(user, QStringLiteral("NUR_OLD_MSG_GET"));

    const std::pair<const char*, QString*> permissions[] = {
        {"GPS_MOBILE_USE", &info.GpsMobileUse},       {"GPS_WEB_USE", &info.GpsWebUse},
        {"GPS_MEMO_USE", &info.GpsMemoUse},           {"GPS_ALARMEX01_USE", &info.GpsAlarmEx01Use},
        {"GPS_ALARMEX02_USE", &info.GpsAlarmEx02Use}, {"GPS_ALARMEX03_USE", &info.GpsAlarmEx03Use},
        {"GPS_ALARMEX04_USE", &info.GpsAlarmEx04Use}, {"GPS_ALARMEX05_USE", &info.GpsAlarmEx05Use},
        {"GPS_ALARMEX06_USE", &info.GpsAlarmEx06Use}, {"GPS_ALARMEX07_USE", &info.GpsAlarmEx07Use},
        {"GPS_ALARMEX08_USE", &info.GpsAlarmEx08Use}, {"GPS_ALARMEX09_USE", &info.GpsAlarmEx09Use},
        {"GPS_REMOTE_USE", &info.GpsRemoteUse},       {"GPS_IPPBX_USE", &info.GpsIppbxUse},
        {"GPS_P2PFILE_USE", &info.GpsP2PFileUse},
    };
    // A key the server left out writes an empty text, so no permission of an earlier log-in
    // survives in these fields.
    for (const auto& [key, field] : permissions)
        *field = JsonText(perm, QLatin1String(key));

    // Only "N" is taken over; with any other value or no key, info keeps what it had.
    if (JsonText(perm, QStringLiteral("GPS_P2PFILE_P2P_USE")) == QLatin1String("N"))
        info.GpsP2PFileP2PUse = QStringLiteral("N");
    // The key's presence decides here, so an empty value is stored too, while a missing key leaves
    // the field alone.
    if (perm.contains(QStringLiteral("GPS_P2PFILE_GW_USE")))
        info.GpsP2PFileGWUse = JsonText(perm, QStringLiteral("GPS_P2PFILE_GW_USE"));
    // A missing or unreadable size becomes 0 bytes.
    info.GpsP2PFileSize =
        MegabytesToBytes(JsonInt64(perm, QStringLiteral("GPS_P2PFILE_SIZE")).value_or(0));

    // The fallback covers a missing key, an unreadable value and one outside 32 bits: "30" gives
    // 30, while 3000000000 gives the fallback rather than a wrapped negative number.
    const auto int32Or = [&perm](const char* key, qint32 fallback) {
        const std::optional<qint64> n = JsonInt64(perm, QLatin1String(key));
        return n && *n >= std::numeric_limits<qint32>::min() &&
                       *n <= std::numeric_limits<qint32>::max()
                   ? qint32(*n)
                   : fallback;
    };
    info.GpsP2PFileMaxUser = int32Or("GPS_P2PFILE_MAX_USER", 10);
    info.HistoryLimitChat = int32Or("GPS_HISTORY_LIMIT_CHAT", 90);
    info.HistoryLimitChatUser = int32Or("GPS_HISTORY_LIMIT_CHAT_USER", 0);
    info.HistoryLimitNote = int32Or("GPS_HISTORY_LIMIT_NOTE", 90);
    info.HistoryLimitNoteUser = int32Or("GPS_HISTORY_LIMIT_NOTE_USER", 0);
}

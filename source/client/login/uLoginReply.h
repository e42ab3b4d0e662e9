#pragma once
// Readers of the two JSON replies of the log-in road (the log-on check and the log-in result)
// and what each result means: the values a success fills in and the box every failure shows.

#include "uProductInfo.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

enum class TLogonCheckResult { Success, Fail, Other, NotJson };

struct TLogonCheckReply {
    TLogonCheckResult Result = TLogonCheckResult::NotJson;
    QString ResultText;
    std::optional<QJsonArray> List;
};

TLogonCheckReply ReadLogonCheckReply(const QString& text);

struct TLoginReply {
    bool IsJson = false;
    QString Error;  // why the text is not a JSON object
    QString Code;   // "DETAIL", or "RESULT" when that is empty or absent
    std::optional<QJsonObject> UserInfo;
    QJsonObject Permission;
    bool CountsFailures = false;  // "CHECK_FAIL_COUNT" is "Y"
    QString OverMaxCount, OverNowCount;
};

TLoginReply ReadLoginReply(const QString& text);

enum class TLoginReplyKind {
    Success,   // fill MyInfo, go on to the authenticated step
    AuthFail,  // log out, box 1303
    FailBox,   // log out, the code's box
    Ignored,   // a late failure of an attempt already failing: only the log line
};

struct TLoginReplyAction {
    TLoginReplyKind Kind = TLoginReplyKind::FailBox;
    QString LogLine;
    QString BoxText;
    bool FocusPassword = false;
};

// attemptCount: the attempt timer's count; unknown codes and unreadable texts show their box
// only while it is below 2.
TLoginReplyAction DecideLoginReply(const TLoginReply& reply, const QString& text, int attemptCount);

// Copies USER_INFO and PERMISSION of a successful reply into info (UserID must be set).
void ApplyLoginUserInfo(const TLoginReply& reply, TMyInfo& info);

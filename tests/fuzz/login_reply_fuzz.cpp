// The server's replies on the log-in road, whatever they hold: a reply is taken as a success only
// with a user id that is not blank, and the values taken over from it stay within their ranges.
#include <cstddef>
#include <cstdint>

#include <QString>

#include "uLoginReply.h"
#include "uProductInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TLogonCheckReply check = ReadLogonCheckReply(text);
    if (check.List && check.Result != TLogonCheckResult::Success) {
        __builtin_trap();
    }
    const TLoginReply reply = ReadLoginReply(text);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const TLoginReplyAction action = DecideLoginReply(reply, text, attempt);
        const bool boxed =
            action.Kind == TLoginReplyKind::FailBox || action.Kind == TLoginReplyKind::AuthFail;
        if (boxed == action.BoxText.isEmpty() ||
            (action.Kind == TLoginReplyKind::Ignored && attempt < 2)) {
            __builtin_trap();
        }
        if (action.Kind != TLoginReplyKind::Success) {
            continue;
        }
        TMyInfo info;
        info.UserID = QStringLiteral("demo");
        ApplyLoginUserInfo(reply, info);
        constexpr qint64 mega = 1024 * 1024;
        if (info.UserUUID.isEmpty() || info.UserUUID != info.UserUUID.trimmed() ||
            info.EncUserUUID.size() != 64 || info.GpsP2PFileSize % mega != 0) {
            __builtin_trap();
        }
    }
    return 0;
}

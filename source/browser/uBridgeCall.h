#pragma once
// A bridge call as it reaches the native side, its argument checks, and the message that
// carries a forwarded call to the main loop.

#include "uBridgeTable.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

// The largest call text accepted; a bigger one is not handled.
inline constexpr qsizetype MaxBridgeCallChars = 32 * 1024 * 1024;

struct TBridgeCall {
    const TBridgeFunction* Function = nullptr;
    QJsonArray Args;  // objects and functions arrive as empty placeholders
};

// True when args has exactly the function's count and each argument its type: a string, a
// boolean, an integral number in the 32-bit range, or an object (the placeholder of an object
// or a function argument).
bool ArgumentsMatch(const TBridgeFunction& function, const QJsonArray& args);

// Reads the call text {"f": name, "a": [arguments]}. std::nullopt when it is malformed, too
// large, names no bridge function or the arguments do not match.
std::optional<TBridgeCall> ParseBridgeCall(const QString& text);

// Path texts from the page: every pair of backslashes becomes one.
QString HalveBackslashPairs(const QString& text);
// Path lists answered to the page: every backslash is doubled.
QString DoubleBackslashes(const QString& text);

using TBridgeArg = std::variant<QString, bool, qint32>;

// A forwarded call on its way to the main loop: the function's name and its arguments in the
// forms the executor reads (some booleans and integers as texts, trailing objects left out,
// paths with halved backslash pairs).
struct TBridgeMessage {
    QString Name;
    QList<TBridgeArg> Args;
    bool operator==(const TBridgeMessage&) const = default;
};

// call must be a checked call of a forwarded function.
TBridgeMessage PackForwarded(const TBridgeCall& call);

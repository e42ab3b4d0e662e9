/*
 * Turns the JSON text of a bridge call into a checked call, and a checked call into the message
 * the forwarded executor reads. ParseBridgeCall looks the function up by name and compares the
 * arguments with its declared types; the later conversions in PackForwarded rely on that check and
 * do not repeat it. The backslash helpers translate path texts between the page's form and the
 * native one.
 */
#include "uBridgeCall.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

// JSON numbers arrive as doubles. 2147483647 passes, while 2147483648 and 1.5 fail, so the later
// casts to qint32 stay in range and lose nothing.
bool IsInt32(const QJsonValue& value) {
    if (!value.isDouble()) {
        return false;
    }
    const double number = value.toDouble();
    return std::trunc(number) == number && number >= std::numeric_limits<qint32>::min() &&
           number <= std::numeric_limits<qint32>::max();
}

bool ArgumentMatches(TJsType type, const QJsonValue& value) {
    switch (type) {
        case TJsType::String:
            return value.isString();
        case TJsType::Boolean:
            return value.isBool();
        case TJsType::Integer:
            return IsInt32(value);
        case TJsType::Object:
        case TJsType::Function:
            return value.isObject();
    }
    return false;
}

// The default branch serves strings. Objects and functions do not get here, because PackForwarded
// skips them first.
TBridgeArg ToArg(TJsType type, const QJsonValue& value) {
    switch (type) {
        case TJsType::Boolean:
            return value.toBool();
        case TJsType::Integer:
            return static_cast<qint32>(value.toDouble());
        default:
            return value.toString();
    }
}

bool IsOneOf(QStringView name, std::initializer_list<const char16_t*> names) {
    for (const char16_t* candidate : names) {
        if (name == QStringView(candidate)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool ArgumentsMatch(const TBridgeFunction& function, const QJsonArray& args) {
    if (args.size() != function.ParamCount()) {
        return false;
    }
    for (int i = 0; i < function.ParamCount(); ++i) {
        if (!ArgumentMatches(function.Param(i), args.at(i))) {
            return false;
        }
    }
    return true;
}

std::optional<TBridgeCall> ParseBridgeCall(const QString& text) {
    // The length is tested before the text is converted and parsed, so an oversized call costs
    // neither.
    if (text.size() > MaxBridgeCallChars) {
        return std::nullopt;
    }
    // A syntax error yields a null document, which is not an object either, so one test covers
    // both cases.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // A missing key gives an undefined value, which fails the type tests below like a value of the
    // wrong type.
    const QJsonValue name = object.value(u"f");
    const QJsonValue args = object.value(u"a");
    if (!name.isString() || !args.isArray()) {
        return std::nullopt;
    }
    const TBridgeFunction* function = FindBridgeFunction(name.toString());
    if (function == nullptr || !ArgumentsMatch(*function, args.toArray())) {
        return std::nullopt;
    }
    return TBridgeCall{function, args.toArray()};
}

// Pairs are taken from left to right without overlap: four backslashes become two, three become
// two, and a single one stays.
QString HalveBackslashPairs(const QString& text) {
    QString result = text;
    return result.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
}

// HalveBackslashPairs undoes this exactly. The reverse does not hold, since a single backslash
// survives halving and would then be doubled.
QString DoubleBackslashes(const QString& text) {
    QString result = text;
    return result.replace(u'\\', QStringLiteral("\\\\"));
}

TBridgeMessage PackForwarded(const TBridgeCall& call) {
    const TBridgeFunction& function = *call.Function;
    const QString name = QString::fromLatin1(function.Name.data(), qsizetype(function.Name.size()));
    TBridgeMessage message{name, {}};
    // The main window's name goes in front of the flag, so the flag is the second argument of the
    // message. The general loop below is not used for this function.
    if (name == u"pcFuncFlashWindowMainForm") {
        message.Args = {QStringLiteral("app-main:0"), call.Args.at(0).toBool()};
        return message;
    }
    const bool lockFlagAsText = IsOneOf(name, {u"pcFuncSetAppLock", u"pcFuncSetAppLockSimple"});
    const bool numberAsText = IsOneOf(name, {u"pcFuncCancelFileDownload", u"pcFuncSetZoomLevel"});
    const bool firstIsPath = IsOneOf(
        name, {u"pcFuncOpenShell", u"pcFuncOpenShellWithParam", u"pcFuncSelectFileInFolder"});
    // The index counts the call's arguments, not the message's: after a skipped object, later
    // arguments move up one place. For the functions with numbers as text, 100 travels as "100";
    // for the path functions only argument 0 is halved, and later texts go unchanged.
    for (int i = 0; i < function.ParamCount(); ++i) {
        const TJsType type = function.Param(i);
        const QJsonValue value = call.Args.at(i);
        if (type == TJsType::Object || type == TJsType::Function) {
            continue;  // an object argument does not travel
        }
        if (lockFlagAsText) {
            message.Args << (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        } else if (numberAsText) {
            message.Args << QString::number(static_cast<qint32>(value.toDouble()));
        } else if (firstIsPath && i == 0) {
            message.Args << HalveBackslashPairs(value.toString());
        } else {
            message.Args << ToArg(type, value);
        }
    }
    return message;
}

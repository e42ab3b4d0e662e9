/*
 * Turns the launcher's argument list into a typed command and holds two text checks.
 * ClassifyLauncherCommand starts from an invalid command and overwrites it only when the arguments
 * match; for an update run it relies on LauncherNumber to vet the four numeric fields. The
 * accepted fields stay text, so whoever uses them later converts them again.
 */
#include "uLauncherCommandLine.h"

#include <QRegularExpression>
#include <QUrl>

#include <limits>

int LauncherNumber(const QString& text) {
    // Anchored at both ends: "$" alone would also take a number followed by a line break.
    static const QRegularExpression wholeNumber(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]{1,10}")));
    if (!wholeNumber.match(text).hasMatch()) {
        return -1;
    }
    bool converted = false;
    // Ten digits can exceed 32 bits, so the text is read as 64-bit and then range-checked:
    // "2147483648" matches the pattern but gives -1.
    const qlonglong number = text.toLongLong(&converted, 10);
    if (!converted || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max()) {
        return -1;
    }
    return static_cast<int>(number);
}

namespace {

// The text "-1" cannot be told from a failure, so it is refused as well.
bool IsValidNumber(const QString& text) {
    return LauncherNumber(text) != -1;
}

// Reads a[0] to a[11]; the caller must have checked for twelve arguments first.
bool IsValidUpdateRun(const QStringList& a) {
    return a[0] == QLatin1String("-o") &&
           (a[1] == QLatin1String("full") || a[1] == QLatin1String("part")) &&
           a[2] == QLatin1String("-i") && IsValidNumber(a[3]) && a[4] == QLatin1String("-v") &&
           IsValidNumber(a[5]) && a[6] == QLatin1String("-c") && IsValidNumber(a[7]) &&
           a[8] == QLatin1String("-m") && IsValidNumber(a[9]) && a[10] == QLatin1String("-p") &&
           !a[11].isEmpty();
}

}  // namespace

TLauncherCommand ClassifyLauncherCommand(const QStringList& arguments) {
    TLauncherCommand command;
    if (arguments.size() >= 12) {
        if (IsValidUpdateRun(arguments)) {
            command.Call = TLauncherCall::UpdateRun;
            command.Update = {arguments[1], arguments[3], arguments[5],
                              arguments[7], arguments[9], arguments[11]};
        }
        return command;
    }
    if (arguments.size() != 1) {
        return command;
    }
    const QString& single = arguments[0];
    command.Call = single == QLatin1String("/setup")     ? TLauncherCall::Setup
                   : single == QLatin1String("/restart") ? TLauncherCall::Restart
                   : single == QLatin1String("/kill")    ? TLauncherCall::Kill
                                                         : TLauncherCall::IgnoredSingle;
    return command;
}

bool IsHttpsAddress(const QString& address) {
    return QUrl(address.trimmed()).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) ==
           0;
}

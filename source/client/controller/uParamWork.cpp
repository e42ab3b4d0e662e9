/*
 * Interprets command lines, whether given at start or handed over by another process.
 * HandOverLines turns received bytes into lines, IsAcceptedHandOver decides whether to take them,
 * and ClassifyParamSwitch names the switch. The functions keep no changing state, so they can be
 * called in any order and tested alone.
 */
#include "uParamWork.h"

#include "uCommon_text.h"

#include <QFileInfo>

#include <utility>

TParamSwitch ClassifyParamSwitch(const QString& switchLine) {
    static const std::pair<const char*, TParamSwitch> switches[] = {
        {"/nemrix_update", TParamSwitch::Update},
        {"/nemrix_install", TParamSwitch::Install},
        {"/nemrix_uninstall", TParamSwitch::Uninstall},
        {"/nemrix_stopapp", TParamSwitch::StopApp},
        {"/nemrix_show", TParamSwitch::Show},
        {"/nemrix_login", TParamSwitch::Login},
        {"/nemrix_logout", TParamSwitch::Logout},
        {"/nemrix_requestchat", TParamSwitch::RequestChat},
        {"/nemrix_requestnote", TParamSwitch::RequestNote},
    };
    // An update can be asked for by the plain switch or by a link, of which only the root is
    // compared. The other switches must match a table entry exactly, including case.
    if (switchLine == QLatin1String("/nemrix_update") ||
        TCommonClass::GetUrlRoot(switchLine) == QLatin1String("://update/")) {
        return TParamSwitch::Update;
    }
    for (const auto& [name, option] : switches) {
        if (switchLine == QLatin1String(name)) {
            return option;
        }
    }
    return TParamSwitch::None;
}

bool IsTerminatingSwitch(TParamSwitch option) {
    return option == TParamSwitch::Install || option == TParamSwitch::Uninstall ||
           option == TParamSwitch::StopApp;
}

TFullUserID SplitFullUserID(const QString& fullId) {
    QStringList parts;
    TCommonClass::SplitText(fullId, QStringLiteral("."), parts);
    if (parts.size() < 2) {
        return {QString(), fullId};
    }
    return {parts[0], parts[1]};
}

QStringList HandOverLines(const QByteArray& bytes) {
    // A zero-ended text: it ends at its first zero byte, and never later than its length.
    QByteArray text = bytes;
    if (const qsizetype zero = text.indexOf('\0'); zero >= 0) {
        text.truncate(zero);
    }
    // Empty pieces are kept so that later values do not move up: "a", CR LF, CR LF, "b", CR LF
    // gives "a", "" and "b". Empty input gives one empty piece, which is removed below, leaving no
    // lines.
    QStringList lines = QString::fromUtf8(text).split(QStringLiteral("\r\n"));
    // The text ends with CR LF: the empty piece after it is no line.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

bool IsAcceptedHandOver(const QStringList& lines, const QString& ownProgramFileName) {
    // Six is the program, the switch and four values. The test for an empty list must also come
    // before first() is used.
    if (lines.isEmpty() || lines.size() > 6) {
        return false;
    }
    const QString& first = lines.first();
    return first.compare(QLatin1String("Zephlor"), Qt::CaseInsensitive) == 0 ||
           QFileInfo(first).fileName().compare(ownProgramFileName, Qt::CaseInsensitive) == 0;
}

/*
 * Turns status, lock and idle changes into tray icon updates and page-function calls. Icon changes
 * go through ChangeTrayIcon, which stores them in the shared TMyInfo while the application is
 * locked; ShowSavedTrayIcon plays the stored values back. Idle and mobile reports end in
 * RunPageFunction, and flags in TMyInfo keep a repeated state from being reported twice.
 */
#include "uTrayPresence.h"

#include "JsString.h"
#include "uProductInfo.h"
#include "uTrayStatus.h"

#include <exception>

namespace {

QString Flag(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

TTrayPresence::TTrayPresence(TMyInfo& my, TTrayPresencePorts ports)
    : FMy(my), FPorts(std::move(ports)) {}

bool TTrayPresence::MobileNotices() const {
    // An exact match: a small y or an empty value counts as off.
    return FMy.GpsMobileUse == u"Y";
}

void TTrayPresence::Log(const QString& line) const {
    if (FPorts.Log) {
        FPorts.Log(line);
    }
}

void TTrayPresence::ChangeTrayIcon(int /*id*/, int index, bool tipAsIs, const QString& text) {
    try {
        if (FMy.IsAppLocked) {
            // While locked, a new status is only remembered, so the lock picture stays. The early
            // return also skips the mobile report below.
            if (index != tiLocked) {
                FMy.LockSavedTrayIcon = index;
                FMy.LockSavedTrayHint = text;
                return;
            }
            // A second lock (the re-lock at log-on) must not make the lock icon the one to
            // restore.
            if (FShownIndex != tiLocked) {
                FMy.LockSavedTrayIcon = FShownIndex;
            }
        }
        // Only the mobile auto-away icon reports away; other status icons report present, and the
        // lock icon reports nothing.
        if (index != tiLocked && MobileNotices()) {
            SendToServerForNotifyMobile(index == tiAutoAwayMobile);
        }
        // The clamped index is what is kept: 12 is stored as 0, and a later lock would save that 0
        // for restoring.
        FShownIndex = ClampTrayIconIndex(index, TrayIconCount);
        FPorts.Tray->ShowIcon(FShownIndex, ComposeTrayTip(tipAsIs, text));
        // Set after ShowIcon has returned, so if it throws on the first use, balloons stay held
        // back.
        FIconShown = true;
    } catch (const std::exception& e) {
        Log(QStringLiteral("TMain.ChangeTrayIcon Error: ") + QString::fromUtf8(e.what()));
    }
}

void TTrayPresence::ShowSavedTrayIcon() {
    // With IsAppLocked still set, a saved index other than tiLocked would just be stored again and
    // nothing shown.
    ChangeTrayIcon(0, FMy.LockSavedTrayIcon, false, FMy.LockSavedTrayHint);
}

void TTrayPresence::ShowBalloonTrayIcon(const QString& title, const QString& text, int iconKind,
                                        int seconds) {
    if (FIconShown) {
        FPorts.Tray->ShowBalloon(MakeTrayBalloon(title, text, iconKind, seconds));
    }
}

void TTrayPresence::SetMyStatus(const QString& status, const QString& statusMessage) {
    if (FMy.LoginState != lsLoggedOn) {
        return;
    }
    FMy.MyStatusPC = status;
    // Going offline clears the text but leaves the mark and the icon as they are.
    if (status == u"offline") {
        FMy.MyStatusTextPC.clear();
        return;
    }
    // A message of "-" keeps the text, mark and icon, though MyStatusPC has already changed.
    if (status != u"online" || statusMessage == u"-") {
        return;
    }
    const TStatusMessage split = SplitStatusMessage(statusMessage);
    FMy.MyStatusTextPC = split.Text;
    FMy.MyStatusMarkPC = split.Mark;
    // An unknown word changes text and mark but not the icon. "#MEET" gives the mark #, the text
    // MEET and icon 7.
    if (const auto index = TrayIconForStatusText(split.Text, MobileNotices())) {
        ChangeTrayIcon(0, *index, false, TrayStatusText(*index));
    }
}

void TTrayPresence::SetSubStatusAutoAway(bool on, int& idleTimerTag) {
    if (on == FMy.IsIdleForMobileNotify) {
        return;
    }
    Log(QStringLiteral("SetSubStatusAutoAway: %1, %2, %3, %4")
            .arg(Flag(FMy.IsIdleForMobileNotify), Flag(on), FMy.MyStatusTextPC)
            .arg(idleTimerTag));
    idleTimerTag = 0;
    if (!on) {
        FMy.IsIdleForMobileNotify = false;
        ChangeTrayIcon(0, tiOnline, false, TrayStatusText(tiOnline));
        // Normally ChangeTrayIcon has just reported this and the repeat is dropped by
        // LastNotifyMobileState. While locked it returns before reporting, and then this call is
        // the one that counts.
        if (MobileNotices()) {
            SendToServerForNotifyMobile(false);
        }
        RequestSubStatusOnline();
        return;
    }
    // A sub-status the user chose stays.
    if (!FMy.MyStatusTextPC.isEmpty()) {
        // The idle flag stays false here, so a later call with on true is checked afresh and can
        // still start auto-away once the text is empty.
        return;
    }
    FMy.IsIdleForMobileNotify = true;
    const int index = MobileNotices() ? tiAutoAwayMobile : tiAutoAway;
    ChangeTrayIcon(0, index, false, TrayStatusText(index));
    if (MobileNotices()) {
        SendToServerForNotifyMobile(true);
    }
    RequestSubStatusAutoAway();
}

void TTrayPresence::RunPageFunction(const QString& function, bool on,
                                    const QString& errorName) const {
    try {
        if (FPorts.RunInMainFrame) {
            FPorts.RunInMainFrame(function + "(" + JsString(Flag(on)) + ")");
        }
    } catch (const std::exception& e) {
        Log(QStringLiteral("TMain ") + errorName + " Error: " + QString::fromUtf8(e.what()));
        // Rethrown because RequestSubStatusAutoAway has to know that the call failed; the other
        // two callers go on regardless.
        throw;
    }
}

void TTrayPresence::RequestSubStatusOnline() {
    Log(QStringLiteral("RequestSubStatusOnline : %1 : %2")
            .arg(Flag(FMy.IsAutoAwayRequested), Flag(FMy.IsSocketConnected)));
    if (!FMy.IsSocketConnected) {
        return;
    }
    // Cleared before the call, so that even after a failed one the next idle period can request
    // auto-away again.
    FMy.IsAutoAwayRequested = false;
    try {
        RunPageFunction(QStringLiteral("window.requestSubStatusAutoAway"), false,
                        QStringLiteral("requestSubStatusAutoAway"));
    } catch (const std::exception&) {
        // logged by RunPageFunction
    }
}

void TTrayPresence::RequestSubStatusAutoAway() {
    if (!FMy.IsSocketConnected) {
        return;
    }
    Log(QStringLiteral("RequestSubStatusAutoAway : %1 : %2")
            .arg(Flag(FMy.IsAutoAwayRequested), Flag(FMy.IsSocketConnected)));
    if (FMy.IsAutoAwayRequested) {
        return;
    }
    try {
        RunPageFunction(QStringLiteral("window.requestSubStatusAutoAway"), true,
                        QStringLiteral("requestSubStatusAutoAway"));
        // Set only once the call came back without an exception; otherwise the next request would
        // be held back by a flag for something never asked.
        FMy.IsAutoAwayRequested = true;
    } catch (const std::exception&) {
        FMy.IsAutoAwayRequested = false;
    }
}

void TTrayPresence::SendToServerForNotifyMobile(bool away) {
    // Repeats are dropped: while connected, away as true, true, false makes two page calls, not
    // three.
    if (!MobileNotices() || !FMy.IsSocketConnected || FMy.LastNotifyMobileState == quint8(away)) {
        return;
    }
    // Reached only when connected, so a state that came up while disconnected is not taken for
    // sent and can be reported later.
    FMy.LastNotifyMobileState = quint8(away);
    Log(QStringLiteral("SendToServerForNotifyMobile: ") + Flag(away));
    try {
        RunPageFunction(QStringLiteral("window.notifyMobile"), away,
                        QStringLiteral("notifyMobile"));
    } catch (const std::exception&) {
        // logged by RunPageFunction; the state stays as sent
    }
}

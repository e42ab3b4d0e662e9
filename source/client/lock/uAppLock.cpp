/*
 * Locks and unlocks by changing the shared user record and calling the ports for tray, windows and
 * page. Both kinds of lock end in SetAppLock; a temporary one passes through SetAppLockSimple
 * first, which sets its own flag and puts the password aside. A release by the user starts in
 * DoLockRelease: a PIN is compared on the spot, a certificate user goes to the port, and a log-in
 * password is sent to the page, whose answer arrives in ResponsePwdConfirm. The pending flag and
 * the remembered password tie that answer to its question.
 */
#include "uAppLock.h"

#include "JsString.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"
#include "uTrayStatus.h"

#include <exception>

namespace {

QString BoolText(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

QString Text(int id, const QString& fallback) {
    return GetPluginLangStr(QString::number(id), fallback);
}

QString ErrorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

}  // namespace

// Both places are filled in one arg call: with two chained calls, an id holding "%2" would have
// the password put into it. The places have no quotes around them, so JsString has to supply
// complete script literals.
QString PwdConfirmScript(const QString& fullId, const QString& password) {
    return QStringLiteral("window.requestPwdConfirm(%1, %2, \"LOCK\");")
        .arg(JsString(fullId), JsString(password));
}

void TAppLock::SetAppLock(bool lock, bool temporary, const QString& password, bool force) {
    FPorts.Log(QStringLiteral("SetAppLock: %1, ").arg(int(FInfo.LoginState)) +
               BoolText(FInfo.IsAppLocked) + ", " + BoolText(lock) + ", " + BoolText(temporary) +
               ", " + BoolText(force));
    // Force lets the same state be applied again, but it does not get past the log-in test.
    if (FInfo.LoginState != lsLoggedOn || (!force && lock == FInfo.IsAppLocked)) {
        return;
    }
    try {
        // The flag changes before the ports are called, because LockWindows acts on the new state.
        // If a port throws, the error is logged and the flag keeps its new value.
        FInfo.IsAppLocked = lock;
        // A question still open from before is dropped, so its late answer finds nothing pending.
        FConfirmPending = false;
        ClearText(FConfirmPassword);
        if (lock) {
            Lock(temporary);
        } else {
            Unlock(temporary, password);
        }
    } catch (const std::exception& error) {
        FPorts.Log(QStringLiteral("TMain SetAppLock Error: ") + ErrorText(error));
    }
}

void TAppLock::Lock(bool temporary) {
    // The record holds no password while locked. A normal release brings it back from the
    // confirmed answer, a temporary one from SimpleLockSavedPassword.
    ClearText(FInfo.Password);
    const QString title = temporary ? Text(1276, QStringLiteral("메신저 임시잠금 모드"))
                                    : Text(1269, QStringLiteral("메신저 잠금 모드"));
    FPorts.ChangeTrayIcon(tiLocked, temporary ? Text(1411, QStringLiteral("임시잠금 모드"))
                                              : Text(1410, QStringLiteral("잠금 모드")));
    FPorts.ShowBalloon(temporary ? Text(5039, QStringLiteral("메신저가 임시잠금 상태입니다."))
                                 : Text(5037, QStringLiteral("메신저가 잠금 상태입니다.")));
    FPorts.SaveCommonSettings();
    FPorts.LockWindows();
    FPorts.ClearUnlockText();
    // A temporary lock shows the row for certificate users as well, since the PIN is typed there.
    FPorts.ShowLockPage(title, temporary || FInfo.LoginType == 0);
}

void TAppLock::Unlock(bool temporary, const QString& password) {
    // Empty means "keep what the record holds": a temporary release passes no password because
    // SetAppLockSimple has already restored it.
    if (!password.isEmpty()) {
        FInfo.Password = password;
    }
    FPorts.ShowSavedTrayIcon();
    FPorts.ShowBalloon(temporary ? Text(5040, QStringLiteral("메신저 임시잠금이 해제되었습니다."))
                                 : Text(5038, QStringLiteral("메신저 잠금이 해제되었습니다.")));
    FPorts.SaveCommonSettings();
    FPorts.LockWindows();
    FPorts.ClearUnlockText();
    FPorts.ShowMainPage();
}

void TAppLock::SetAppLockSimple(bool lock) {
    FPorts.Log(QStringLiteral("SetAppLockSimple: ") + BoolText(FInfo.IsAppLockSimple) + ", " +
               BoolText(lock));
    if (lock == FInfo.IsAppLockSimple) {
        return;
    }
    // A temporary lock asked for under a normal lock would turn that lock's password into the
    // PIN; the normal lock stays as it is.
    if (lock && (FInfo.IsAppLocked || FInfo.LoginState != lsLoggedOn)) {
        return;
    }
    try {
        FInfo.IsAppLockSimple = lock;
        if (lock) {
            // The copy has to be taken before SetAppLock runs, since Lock clears the password.
            FInfo.SimpleLockSavedPassword = FInfo.Password;
        } else {
            FInfo.Password = FInfo.SimpleLockSavedPassword;
            ClearText(FInfo.SimpleLockSavedPassword);
        }
        SetAppLock(lock, true, QString(), false);
    } catch (const std::exception& error) {
        FPorts.Log(QStringLiteral("TMain SetAppLockSimple Error: ") + ErrorText(error));
    }
}

void TAppLock::DoLockRelease() {
    if (!FInfo.IsAppLocked) {
        return;
    }
    const QString entered = FPorts.UnlockText();
    // Tested before the log-in type, because a certificate user under a temporary lock also
    // releases it with the PIN.
    if (FInfo.IsAppLockSimple) {
        // Trimming serves only the test for an empty entry; the comparison takes the text as
        // typed, so " 1234" does not match "1234".
        if (entered.trimmed().isEmpty()) {
            FPorts.ShowBox(Text(1320, QStringLiteral("임시잠금 비밀번호를 입력하세요.")));
            FPorts.FocusUnlockEdit();
        } else if (entered == FPorts.StoredPin()) {
            SetAppLockSimple(false);
        } else {
            FPorts.ShowBox(Text(1321, QStringLiteral("임시잠금 비밀번호가 일치하지 않습니다.")));
            FPorts.FocusUnlockEdit();
        }
        return;
    }
    if (FInfo.LoginType == 1) {
        FPorts.CertificateUnlock();
        return;
    }
    if (entered.trimmed().isEmpty()) {
        FPorts.ShowBox(Text(1292, QStringLiteral("로그인 비밀번호를 입력하세요.")));
        FPorts.FocusUnlockEdit();
        return;
    }
    AskPasswordConfirm(entered);
}

void TAppLock::AskPasswordConfirm(const QString& password) {
    try {
        // Nothing is remembered when there is no main frame to ask. Asking again overwrites the
        // remembered password, so only an answer that carries the latest one is taken.
        if (FPorts.RunMainFrameScript(PwdConfirmScript(FPorts.FullUserId(), password))) {
            FConfirmPending = true;
            FConfirmPassword = password;
        }
    } catch (const std::exception& error) {
        FPorts.Log(QStringLiteral("TMain requestPwdConfirm Error: ") + ErrorText(error));
    }
}

void TAppLock::ResponsePwdConfirm(int result, const QString& fullId, const QString& kind,
                                  const QString& password) {
    // Only the answer to the confirmation this lock asked for counts, and only for the
    // password it sent: a page cannot unlock, or set the stored password, on its own.
    if (fullId != FPorts.FullUserId() || FInfo.LoginState != lsLoggedOn || kind != u"LOCK" ||
        !FInfo.IsAppLocked || FInfo.IsAppLockSimple || !FConfirmPending ||
        password != FConfirmPassword) {
        return;
    }
    // Cleared before the result is looked at, so one question takes one answer and a repeated one
    // is ignored.
    FConfirmPending = false;
    if (result == 1) {
        // No force is needed, as the lock was just found to be on. SetAppLock also clears the
        // remembered password, which the failure path below does for itself.
        SetAppLock(false, false, password, false);
        return;
    }
    ClearText(FConfirmPassword);
    FPorts.ShowBox(Text(1293, QStringLiteral("로그인 비밀번호가 일치하지 않습니다.")));
    FPorts.FocusUnlockEdit();
}

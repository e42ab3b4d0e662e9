// Calling for attention: flashing, the notification and shake sounds, and shaking.

#include "uFrmBase.h"

#include <QApplication>

#include <exception>

#include "uCommon_window.h"
#include "uFrmBaseSupport.h"
#include "uGlobal.h"
#include "uProductInfo.h"
#include "uSoundInfo.h"

using frm_base::ErrorText;

void TFrmBase::ApplyFlashAction(const TFlashSchedule::TAction& action) {
    if (action.Flash) {
        // A duration of 0 keeps the alert going until the window becomes active.
        QApplication::alert(this, 0);
    }
    if (action.PlaySound) {
        PlayNotifySound();
    }
    if (action.BringToForeground) {
        TCommonClass::BringFormToFront(this);
    }
}

void TFrmBase::FlashAction(bool On) {
    try {
        const bool foreground = QApplication::activeWindow() == this;
        // The schedule gets two views of activity: CountsActive() also accepts the window's own
        // flag, while foreground means strictly Qt's active window.
        const auto action = On ? FFlash.Start(CountsActive(), foreground) : FFlash.Off(foreground);
        ApplyFlashAction(action);
        // Running and Interval are read after the schedule has changed them, so the timer follows
        // the new state; start() also restarts a wait already under way.
        if (FFlash.Running) {
            FTimerFlash.start(FFlash.Interval);
        } else {
            FTimerFlash.stop();
        }
    } catch (const std::exception& error) {
        LogError(QStringLiteral("FlashAction Error > ") + ErrorText(error) + QStringLiteral(" - ") +
                 (On ? QStringLiteral("True") : QStringLiteral("False")));
    }
}

void TFrmBase::StopFlashAction(const QString&) {
    ApplyFlashAction(FFlash.Stop(QApplication::activeWindow() == this));
    // Stopped without asking Running, unlike in the other callers of ApplyFlashAction.
    FTimerFlash.stop();
}

void TFrmBase::OnTimerFlash() {
    try {
        ApplyFlashAction(FFlash.Tick(CountsActive(), QApplication::activeWindow() == this));
        if (FFlash.Running) {
            // The schedule may change its pace at a tick, so the interval is passed on after each
            // one.
            FTimerFlash.setInterval(FFlash.Interval);
        } else {
            FTimerFlash.stop();
        }
    } catch (const std::exception& error) {
        LogError(QStringLiteral("OnTimerFlashTimer Error > ") + ErrorText(error));
    }
}

void TFrmBase::PlayNotifySound() {
    try {
        // Tested before the first-sound decision below, so a call made while the application is
        // locked does not use that decision up.
        if (MyInfo.IsAppLocked) {
            return;
        }
        // A window opened minimised or without activation skips its first notification sound only.
        // The second call finds the flag set and goes on to the user's settings.
        if (!FNotifySoundDecided) {
            FNotifySoundDecided = true;
            if (Options().Minimized || !Options().Activate) {
                return;
            }
        }
        if (MyInfo.UseNotify && (MyInfo.NotifyType == 0 || MyInfo.NotifyType == 2)) {
            SoundInfo.Play(SoundInfo.NotiSound);
        }
    } catch (const std::exception& error) {
        LogError(QStringLiteral("PlayNotifySound Error > ") + ErrorText(error));
    }
}

void TFrmBase::PlayShakeSound() {
    try {
        if (!MyInfo.IsAppLocked) {
            SoundInfo.Play(SoundInfo.ShakeSound);
        }
    } catch (const std::exception& error) {
        LogError(QStringLiteral("PlayShakeSound Error > ") + ErrorText(error));
    }
}

void TFrmBase::StartShake(TFrmBase* Window, bool WithSound) {
    // A window already shaking is left alone: starting again would take its shifted position as
    // FShakeStart, and it would come to rest there instead of at its true place.
    if (Window == nullptr || MyInfo.IsAppLocked || !Window->isVisible() || Window->Shaking()) {
        return;
    }
    TCommonClass::RefreshZOrder(Window);
    Window->FShakeStart = Window->pos();
    Window->FShakeStep = 0;
    Window->FShakeWithSound = WithSound;
    Window->FTimerShake.start();
}

void TFrmBase::OnTimerShake() {
    // Step 0 occurs once per shake, so the sound plays once.
    if (FShakeStep == 0 && FShakeWithSound) {
        PlayShakeSound();
    }
    // With n as ShakeSteps, ticks 0 to n-1 shift the window and the next tick puts it back exactly
    // where it began.
    if (FShakeStep >= ShakeSteps) {
        FTimerShake.stop();
        move(FShakeStart);
        return;
    }
    // Each offset is taken from the start position, not from the current one, so the shifts do not
    // add up.
    move(FShakeStart + ShakeOffset(FShakeStep));
    ++FShakeStep;
}

// TMain: boxes asked for by any thread, the session's lock and unlock, and the modal lock of
// code running in this process.

#include "uChromiumInfo.h"
#include "uCommon_window.h"
#include "uFrmBase.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uMainFrm.h"
#include "uProductInfo.h"

namespace {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

// A page that opens dialogs in a loop must not grow the queue without end.
constexpr std::size_t MaxQueuedBoxes = 100;

}  // namespace

void TMain::ThreadMessageBox(const QString& caption, const QString& text) {
    QueueBox(TBoxKind::Plain, caption, text);
}

void TMain::ThreadMessageBoxTerminate(const QString& caption, const QString& text) {
    QueueBox(TBoxKind::Terminate, caption, text);
}

void TMain::ThreadMessageBoxLogout(const QString& caption, const QString& text) {
    QueueBox(TBoxKind::Logout, caption, text);
}

// The call is queued even when the caller is on the main thread, so it returns before any box
// shows. FBoxes and the flags are thus touched on the main thread only and need no mutex. With
// this as context, Qt drops the call if TMain is gone by then.
void TMain::QueueBox(TBoxKind kind, const QString& caption, const QString& text) {
    // Any thread may ask; the texts travel by value to the main thread.
    QMetaObject::invokeMethod(
        this,
        [this, box = TQueuedBox{kind, caption, text}] {
            // The box on screen has already left the queue, so it does not count: with 100
            // waiting, the next request is logged and dropped, whatever its kind.
            if (FBoxes.size() >= MaxQueuedBoxes) {
                LogEvent(QStringLiteral("ThreadMessageBox dropped : ") + box.Caption);
                return;
            }
            FBoxes.push_back(box);
            ShowNextBox();
        },
        Qt::QueuedConnection);
}

// The message box runs its own event loop, so requests queued meanwhile arrive in a nested call.
// Box A shows, B is asked for: the nested call sees FBoxShowing and returns at once, and the outer
// loop shows B after A closes.
void TMain::ShowNextBox() {
    // One box at a time: a box asked for while another shows waits for it instead of stacking
    // a second modal loop on top.
    while (!FBoxShowing && !FBoxes.empty()) {
        // Copied before the pop, which destroys the queue's own entry; the queue may also grow
        // while the box is open.
        const TQueuedBox box = FBoxes.front();
        FBoxes.pop_front();
        if (box.Kind == TBoxKind::Terminate) {
            // The flag is not cleared afterwards, so further terminate requests are passed over
            // and the user sees that box once.
            if (FTerminateBoxShown) {
                continue;
            }
            FTerminateBoxShown = true;
        }
        // The log-in is stopped before the box appears, so it does not run on while the user
        // leaves the box open.
        if (box.Kind != TBoxKind::Plain) {
            StopLoginAction(false, false);
        }
        FBoxShowing = true;
        TCommonClass::ShowMessageBox(box.Text, box.Caption,
                                     MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
        FBoxShowing = false;
        if (box.Kind == TBoxKind::Terminate) {
            TerminateApp(QStringLiteral("MessageBoxTerminate"));
        }
    }
}

// Bypasses the queue because the caller waits for the answer. Only OK gives true.
bool TMain::ConfirmBox(const QString& caption, const QString& text) {
    return TCommonClass::ShowMessageBox(text, caption,
                                        MB_OKCANCEL | MB_ICONINFORMATION | MB_TOPMOST) == IDOK;
}

void TMain::WatchSessionLock() {
    FLockWatch = std::make_unique<platform::session::LockWatch>(
        [this](bool locked) { locked ? OnSessionLock() : OnSessionUnlock(); },
        [](const std::string& failure) {
            LogEvent(QStringLiteral("TMain WTSRegisterSessionNotification Error: ") +
                     QString::fromStdString(failure));
        });
}

// While the application lock is on, neither the session's lock nor its unlock sends a notice.
void TMain::OnSessionLock() {
    LogEvent(QStringLiteral("WTS Session Lock"));
    if (!MyInfo.IsAppLocked && MyInfo.GpsMobileUse == QLatin1String("Y")) {
        SendToServerForNotifyMobile(true);
    }
}

void TMain::OnSessionUnlock() {
    LogEvent(QStringLiteral("WTS Session Unlock"));
    if (!MyInfo.IsAppLocked && MyInfo.GpsMobileUse == QLatin1String("Y") &&
        MyInfo.MyStatusPC == QLatin1String("online")) {
        // Someone who was automatically away before the session was locked is still reported as
        // away after the unlock; any other online status text reports them as present.
        SendToServerForNotifyMobile(MyInfo.MyStatusTextPC == QLatin1String("AUTOAWAY"));
    }
}

void TMain::ChangeEnabledAll(bool enabled) {
    if (FForm) {
        FForm->setEnabled(enabled);
    }
    TFrmBase::ChangeEnabledAll(enabled, nullptr);
}

// Disables the windows before it reads the tag, so they stay disabled until ModalUnlock even when
// the text is no number and the old tag is kept.
void TMain::ModalLock(const std::optional<QString>& tagText) {
    ChangeEnabledAll(false);
    if (tagText) {
        bool isNumber = false;
        const int number = tagText->trimmed().toInt(&isNumber);
        if (!isNumber) {
            LogEvent(QStringLiteral("TMain WM_COMMAND Error: not a number: ") + *tagText);
            return;
        }
        // Only the low byte is kept: 257 becomes 1, and ModalUnlock then treats it like a plain 1.
        MyInfo.ModalLockTag = number & 0xFF;
    }
}

void TMain::ModalUnlock(const std::optional<QString>& fileNames) {
    // Read before the reset, since the tag decides below whether the file names are wanted. After
    // the reset to -1, a second unlock without a new lock ignores its names.
    const int tag = MyInfo.ModalLockTag;
    MyInfo.ModalLockTag = -1;
    ChangeEnabledAll(true);
    if (fileNames && (tag == 0 || tag == 1)) {
        // Empty parts are dropped, so "a.txt\r\nb.txt\r\n" gives two names and not three. The same
        // list is then passed to ChromiumInfo, which is told of just the files chosen here.
        MyInfo.OpenFileDialogFileNames =
            fileNames->split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (ChromiumInfo) {
            ChromiumInfo->AllowChosenFiles(*MyInfo.OpenFileDialogFileNames);
        }
    }
}

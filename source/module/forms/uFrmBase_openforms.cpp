// The registry of open windows: lookups by browser, window and direct name, and actions over
// groups of windows. Every walk runs over a copy of the list, so a window that closes or goes
// away during the walk does not disturb it.

#include <QApplication>
#include <QPointer>

#include <exception>

#include "uCommon_window.h"
#include "uFrmBase.h"
#include "uGlobal.h"
#include "uProductInfo.h"
#include "uRegInfo.h"

namespace {

void LogFailure(const char* operation, const std::exception& error) {
    // The registry functions are static and have no window to log through, so they write to the
    // log thread directly.
    LogThread->Log(QStringLiteral("EVENT"), QString::fromLatin1(operation) +
                                                QStringLiteral(" Error > ") +
                                                QString::fromUtf8(error.what()));
}

bool ClassMatches(const TFrmBase* form, const QString& className) {
    // An empty class name matches every window; otherwise the whole name must agree, including
    // case.
    return className.isEmpty() || form->FormClassName() == className;
}

// Newest first, as guarded pointers.
QList<QPointer<TFrmBase>> Snapshot(const QList<TFrmBase*>& list, const QString& className) {
    QList<QPointer<TFrmBase>> result;
    // Entries 1, 2, 3 come out as 3, 2, 1, so a lookup with several matches returns the one last
    // in the registry. The list must hold live windows at this point, because ClassMatches
    // dereferences each entry; after that the guarded pointer turns null when its window is
    // destroyed, which is why the walks test it.
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if (ClassMatches(*it, className)) {
            result.append(*it);
        }
    }
    return result;
}

bool Hosts(const TFrmBase* form, const QWidget* browser) {
    // Without the null test, a null browser would match any window that has no browser view.
    return browser != nullptr && form->BrowserView() == browser;
}

}  // namespace

QList<TFrmBase*>& TFrmBase::Registry() {
    // Built on first use and handed out by reference, so changes made through it reach every later
    // lookup.
    static QList<TFrmBase*> list;
    return list;
}

QList<TFrmBase*> TFrmBase::OpenForms() {
    // Returned by value, so the caller's list keeps its entries when the registry changes. Its
    // pointers are plain ones and do not turn null when a window is destroyed.
    return Registry();
}

TFrmBase* TFrmBase::FindFormByBrowserHWnd(const QString& ClassName, const QWidget* BrowserWnd) {
    try {
        for (const auto& form : Snapshot(Registry(), ClassName)) {
            if (form && Hosts(form, BrowserWnd)) {
                return form;
            }
        }
    } catch (const std::exception& error) {
        LogFailure("FindFormByBrowserHWnd", error);
    }
    return nullptr;
}

TFrmBase* TFrmBase::FindFormByHWnd(const QString& ClassName, WId Handle) {
    // internalWinId() is 0 for a window without a native one, so a zero handle would match the
    // first such window.
    if (Handle == 0) {
        return nullptr;
    }
    try {
        for (const auto& form : Snapshot(Registry(), ClassName)) {
            // A window without a native window yet has no handle to match.
            if (form && form->internalWinId() == Handle) {
                return form;
            }
        }
    } catch (const std::exception& error) {
        LogFailure("FindFormByHWnd", error);
    }
    return nullptr;
}

int TFrmBase::CloseWindowAll(const QString& ClassName) {
    int closed = 0;
    try {
        for (const auto& form : Snapshot(Registry(), ClassName)) {
            // Closing one window may destroy others further down the copy; their guarded pointers
            // are null by now and they are not counted.
            if (form) {
                form->close();
                // Counts the windows asked to close, including one that refuses.
                ++closed;
            }
        }
    } catch (const std::exception& error) {
        LogFailure("CloseWindowAll", error);
    }
    return closed;
}

bool TFrmBase::CloseWindowByBrowserHWnd(const QString& ClassName, const QWidget* BrowserWnd) {
    TFrmBase* form = FindFormByBrowserHWnd(ClassName, BrowserWnd);
    if (form != nullptr) {
        form->close();
    }
    // True means that a window was found, not that it has closed.
    return form != nullptr;
}

bool TFrmBase::CloseActionWindowByBrowserHWnd(const QString& ClassName, const QWidget* BrowserWnd,
                                              bool OnlyWithKeyPreview) {
    TFrmBase* form = FindFormByBrowserHWnd(ClassName, BrowserWnd);
    // With OnlyWithKeyPreview set, the action reaches just the windows that Escape would close. It
    // takes the route of the close button, so the browser may be asked first, unlike in
    // CloseWindowByBrowserHWnd.
    if (form == nullptr || (OnlyWithKeyPreview && !form->Options().KeyPreview)) {
        return false;
    }
    form->CloseButtonClick();
    return true;
}

bool TFrmBase::AfterCreatedBrowserByBrowserHWnd(const QString& ClassName,
                                                const QWidget* BrowserWnd) {
    TFrmBase* form = FindFormByBrowserHWnd(ClassName, BrowserWnd);
    // A toast is not started when its browser is created but waits for
    // LoadEndBrowserByBrowserHWnd. The result is true for it all the same, since the window was
    // found.
    if (form != nullptr && form->WindowKind() != WindowKindAlarm &&
        form->WindowKind() != WindowKindAlarmNotice) {
        form->DoShowFormStart(false);
    }
    return form != nullptr;
}

bool TFrmBase::LoadEndBrowserByBrowserHWnd(const QString& ClassName, const QWidget* BrowserWnd) {
    TFrmBase* form = FindFormByBrowserHWnd(ClassName, BrowserWnd);
    if (form != nullptr) {
        // Starts the toasts held back above. A window that began when its browser was created
        // returns at once on FShowStarted.
        form->DoShowFormStart(true);
    }
    return form != nullptr;
}

QString TFrmBase::FindDirectNameByBrowserHWnd(const QString& ClassName, const QWidget* BrowserWnd) {
    const TFrmBase* form = FindFormByBrowserHWnd(ClassName, BrowserWnd);
    return form != nullptr ? form->DirectName() : QString();
}

QString TFrmBase::FindTargetNameByBrowserHWnd(const QString& ClassName, const QWidget* BrowserWnd) {
    const TFrmBase* form = FindFormByBrowserHWnd(ClassName, BrowserWnd);
    return form != nullptr ? form->TargetName() : QString();
}

TFrmBase* TFrmBase::FindFormByDirectName(const QString& Name, bool& IsMain) {
    IsMain = IsMainDirectName(Name);
    // Null has two meanings here: with IsMain true the name belongs to the main page, with IsMain
    // false no open window has it. Callers must read IsMain first.
    if (IsMain) {
        return nullptr;
    }
    try {
        for (const auto& form : Snapshot(Registry(), QString())) {
            if (form && form->DirectName() == Name) {
                return form;
            }
        }
    } catch (const std::exception& error) {
        LogFailure("FindFormByDirectName", error);
    }
    return nullptr;
}

TFrmBase* TFrmBase::SetInactiveTopFormByBrowserHWnd(const QString& ClassName,
                                                    const QWidget* BrowserWnd) {
    TFrmBase* form = FindFormByBrowserHWnd(ClassName, BrowserWnd);
    if (form == nullptr || !form->isVisible()) {
        return nullptr;
    }
    TCommonClass::RefreshZOrder(form);
    return form;
}

TFrmBase* TFrmBase::BringToFrontFormByBrowserHWnd(const QString& ClassName,
                                                  const QWidget* BrowserWnd, bool IncludeMinimized,
                                                  bool Activate) {
    TFrmBase* form = FindFormByBrowserHWnd(ClassName, BrowserWnd);
    // A window that activates on showing qualifies as soon as it is visible; one that does not
    // must have FAfterShowDone set as well. A minimised window is passed over unless the caller
    // includes it.
    if (form == nullptr || !form->isVisible() ||
        !(form->Options().Activate || form->FAfterShowDone) ||
        (!IncludeMinimized && form->isMinimized())) {
        return nullptr;
    }
    if (Activate) {
        TCommonClass::BringFormToFront(form);
    } else {
        TCommonClass::ShowFormNoActivate(form);
    }
    return form;
}

int TFrmBase::BringToFrontFormAll(const QString& ClassName, bool Activate) {
    int count = 0;
    try {
        auto forms = Snapshot(Registry(), ClassName);
        // Each window is brought forward over the ones before it, so this order leaves the newest
        // in front.
        for (auto it = forms.crbegin(); it != forms.crend(); ++it) {  // oldest first
            TFrmBase* form = *it;
            if (form == nullptr || !form->isVisible()) {
                continue;
            }
            if (Activate) {
                TCommonClass::BringFormToFront(form);
            } else {
                TCommonClass::ShowFormNoActivate(form);
            }
            ++count;
        }
    } catch (const std::exception& error) {
        LogFailure("BringToFrontFormAll", error);
    }
    return count;
}

TFrmBase* TFrmBase::BrowserGotFocusByBrowserHWnd(const QString& ClassName,
                                                 const QWidget* BrowserWnd) {
    TFrmBase* form = FindFormByBrowserHWnd(ClassName, BrowserWnd);
    // The test for a missing window must come first: a null BrowserWnd finds no window, so once
    // form is set BrowserWnd can be dereferenced.
    if (form == nullptr || !form->isVisible() || !BrowserWnd->isVisible() ||
        !BrowserWnd->isEnabled()) {
        return nullptr;
    }
    // ReactivateAfterSizeMove needs this mark: a window whose page has not had the focus does not
    // take the activation back after a move.
    form->FBrowserGotFocus = true;
    return form;
}

TFrmBase* TFrmBase::BrowserSetFocusByBrowserHWnd(const QString& ClassName,
                                                 const QWidget* BrowserWnd) {
    TFrmBase* form = FindFormByBrowserHWnd(ClassName, BrowserWnd);
    // Returns only a window that still needs activating; for one that is already active the answer
    // is null. The focus itself is left to the caller.
    if (form == nullptr || !form->isVisible() || QApplication::activeWindow() == form ||
        !BrowserWnd->isVisible() || !BrowserWnd->isEnabled()) {
        return nullptr;
    }
    return form;
}

int TFrmBase::AppLockAll() {
    int count = 0;
    for (const auto& form : Snapshot(Registry(), QString())) {
        if (form) {
            form->AppLock();
            ++count;
        }
    }
    return count;
}

int TFrmBase::SetZoomAll() {
    int count = 0;
    for (const auto& form : Snapshot(Registry(), QString())) {
        if (form) {
            form->SetZoom();
            ++count;
        }
    }
    return count;
}

int TFrmBase::ChangeEnabledAll(bool Enabled, TFrmBase* MainWindow) {
    // The main window is handled first and left out of the count, which covers the registry walk
    // alone.
    if (MainWindow != nullptr) {
        MainWindow->ChangeEnabled(Enabled);
    }
    int count = 0;
    for (const auto& form : Snapshot(Registry(), QString())) {
        if (form) {
            form->ChangeEnabled(Enabled);
            ++count;
        }
    }
    return count;
}

int TFrmBase::ChangeFormChildStyle(bool On) {
    int passed = 0;
    try {
        const QWidget* foreground = QApplication::activeWindow();
        for (const auto& form : Snapshot(Registry(), QString())) {
            if (!form || IsMainDirectName(form->DirectName())) {
                continue;
            }
            // Windows passed before the active one are counted, leaving out the main page. With
            // three windows open and the second newest active, the result is 1; with none of them
            // active, it is 3.
            if (form->BrowserView() == nullptr || form != foreground) {
                ++passed;
                continue;
            }
            // On set to false makes Tab stay inside the page, through focusNextPrevChild. Only the
            // active window is changed and the walk ends there.
            form->FBrowserKeepsFocus = !On;
            break;
        }
    } catch (const std::exception& error) {
        LogFailure("ChangeFormChildStyle", error);
    }
    return passed;
}

int TFrmBase::ChangeAppFormColor(const QString& Scheme, TFrmBase* MainWindow) {
    // With application colour schemes switched off, the scheme is neither stored nor applied, and
    // 0 is returned.
    if (!MyInfo.AppColorScheme) {
        return 0;
    }
    SetAppColorScheme(Scheme);
    TRegInfo::SetAppFormColor(Scheme);
    if (MainWindow != nullptr) {
        MainWindow->SetColorScheme(Scheme, true, true);
    }
    int count = 0;
    for (const auto& form : Snapshot(Registry(), QString())) {
        if (form) {
            form->SetColorScheme(Scheme, true, true);
            form->OnHitTestGap();
            ++count;
        }
    }
    return count;
}

// Forwarded functions of the windows the page drives, the application lock and the zoom.

#include "uForwardedCallTables.h"

#include "uChangeFormSize.h"
#include "uCommon_window.h"
#include "uFrmBase.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uMainFrm.h"

#include <variant>

namespace {

// A number the page sent as text; -1 when it is none.
int NumberTextArg(const TBridgeMessage& message, qsizetype index) {
    // toInt needs the whole trimmed text to be a number: " 120 " gives 120, while "120%" and an
    // empty text give -1. A sent "-1" cannot be told from no number.
    bool ok = false;
    const int value = TextArg(message, index).trimmed().toInt(&ok);
    return ok ? value : -1;
}

// The window the first argument names: the main window for its names, else the newest open
// window of that name; nullptr (logged) when there is none.
struct TNamedWindow {
    // Null when no window has the name, so each handler tests it before use.
    TFrmBase* Form = nullptr;
    // Lets handlers that treat the main window differently tell it apart without comparing names.
    bool IsMain = false;
};

// The shared first step of the handlers that act on a named window. It writes the log line for a
// missing window itself, so callers just return on a null Form.
TNamedWindow WindowNamed(const TBridgeMessage& message) {
    const QString name = TextArg(message, 0);
    TNamedWindow window;
    window.Form = TFrmBase::FindFormByDirectName(name, window.IsMain);
    if (window.IsMain) {
        window.Form = Main->Form();
    }
    if (!window.Form) {
        LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("ProcessMessageReceived: ") +
                                                    message.Name + QStringLiteral(" : no window ") +
                                                    name);
    }
    return window;
}

void ChangeCaption(const TBridgeMessage& message) {
    if (TFrmBase* form = WindowNamed(message).Form) {
        form->SetSkinCaption(TextArg(message, 1));
    }
}

// Only windows of class TFrmPostit take a colour this way; for others the call has no effect.
void ChangeFormColor(const TBridgeMessage& message) {
    TFrmBase* form = WindowNamed(message).Form;
    if (form && form->FormClassName() == u"TFrmPostit") {
        form->SetColorScheme(TextArg(message, 1), false, true);
    }
}

// Applies to the application as a whole, so argument 0 is the colour here and not a window name.
void ChangeAppFormColor(const TBridgeMessage& message) {
    TFrmBase::ChangeAppFormColor(TextArg(message, 0), Main->Form());
}

void ChangeOnlyBorderForm(const TBridgeMessage& message) {
    if (TFrmBase* form = WindowNamed(message).Form) {
        form->ChangeOnlyBorderForm(FlagArg(message, 1));
    }
}

// The main window flashes through Main and other windows through their own method. Two function
// names in the table lead here, and both need the window name first and the flag second.
void FlashWindow(const TBridgeMessage& message) {
    const TNamedWindow window = WindowNamed(message);
    if (window.IsMain) {
        Main->FlashMainForm(FlagArg(message, 1));
    } else if (window.Form) {
        window.Form->FlashAction(FlagArg(message, 1));
    }
}

void ShakeWindow(const TBridgeMessage& message) {
    if (TFrmBase* form = WindowNamed(message).Form) {
        TFrmBase::StartShake(form, FlagArg(message, 1));
    }
}

// The main window is opened through Main; another window is found again by its class name and
// browser view. The flag says whether the window also becomes active, and it is all that differs
// between the two wrappers below.
void BringToFront(const TBridgeMessage& message, bool activate) {
    const TNamedWindow window = WindowNamed(message);
    if (window.IsMain) {
        Main->OnFormOpen(activate, false);
    } else if (window.Form) {
        TFrmBase::BringToFrontFormByBrowserHWnd(window.Form->FormClassName(),
                                                window.Form->BrowserView(), true, activate);
    }
}

void BringToFrontActive(const TBridgeMessage& message) {
    BringToFront(message, true);
}

void BringToFrontInactive(const TBridgeMessage& message) {
    BringToFront(message, false);
}

// Acts as if the left button had been pressed on the caption, at point (0, 0), so a drag begun in
// the page moves the native window.
void SysCommandMoveForm(const TBridgeMessage& message) {
    if (TFrmBase* form = WindowNamed(message).Form) {
        form->CaptionMouseDown(Qt::LeftButton, QPoint(0, 0));
    }
}

void CloseForm(const TBridgeMessage& message) {
    if (TFrmBase* form = WindowNamed(message).Form) {
        TFrmBase::CloseActionWindowByBrowserHWnd(form->FormClassName(), form->BrowserView(), false);
    }
}

// Qt reports a widget without a maximum as QWIDGETSIZE_MAX, while the size plan writes "no limit"
// as 0. A maximum of 800 passes unchanged; ChangeFormSize turns 0 back into QWIDGETSIZE_MAX when
// it applies the plan.
int LimitOrNone(int value) {
    return value >= QWIDGETSIZE_MAX ? 0 : value;
}

// Collects the current geometry and limits, the page's eight numbers and the work area of the
// window's monitor, and lets PlanChangeFormSize work out the result. Nothing on the window changes
// until a plan exists, so a request without one leaves it as it was.
void ChangeFormSize(const TBridgeMessage& message) {
    TFrmBase* form = WindowNamed(message).Form;
    if (!form) {
        return;
    }
    const TFormSizeRequest request{IntArg(message, 1), IntArg(message, 2), IntArg(message, 3),
                                   IntArg(message, 4), IntArg(message, 5), IntArg(message, 6),
                                   IntArg(message, 7), IntArg(message, 8)};
    const TFormSizeLimits limits{form->minimumWidth(), form->minimumHeight(),
                                 LimitOrNone(form->maximumWidth()),
                                 LimitOrNone(form->maximumHeight())};
    const auto plan = PlanChangeFormSize(form->geometry(), limits, request,
                                         TCommonClass::GetMonitorWorkArea(form));
    if (!plan) {
        return;
    }
    // The limits must be set before the geometry, because Qt clamps setGeometry to the limits in
    // force: with an old maximum width of 800, a planned width of 1000 would be cut to 800.
    const TFormSizeLimits& next = plan->Limits;
    form->setMinimumSize(next.MinWidth, next.MinHeight);
    form->setMaximumSize(next.MaxWidth > 0 ? next.MaxWidth : QWIDGETSIZE_MAX,
                         next.MaxHeight > 0 ? next.MaxHeight : QWIDGETSIZE_MAX);
    form->setGeometry(plan->Geometry);
    // Comes last, so that it runs with the new limits and geometry already in place.
    form->NotifyShadowConstraints();
}

void SetZoomLevel(const TBridgeMessage& message) {
    const int percent = NumberTextArg(message, 0);
    // Text that is no number leaves the zoom unchanged; other values go on without a range check
    // here.
    if (percent != -1) {
        Main->ChangeFormZoom(percent);
    }
}

// The page can only lock through this call: "false", "TRUE" or an empty argument does nothing, and
// the comparison is exact. SetAppLockSimple follows the same rule.
void SetAppLock(const TBridgeMessage& message) {
    if (TextArg(message, 0) == u"true") {
        Main->SetAppLock(true, false, QString(), false);
    }
}

void SetAppLockSimple(const TBridgeMessage& message) {
    if (TextArg(message, 0) == u"true") {
        Main->SetAppLockSimple(true);
    }
}

// Passes on the number and three texts by position, with no window lookup.
void ResponsePwdConfirm(const TBridgeMessage& message) {
    Main->ResponsePwdConfirm(IntArg(message, 0), TextArg(message, 1), TextArg(message, 2),
                             TextArg(message, 3));
}

// Binds the names the page uses to the handlers. A handler may stand under several names, as
// FlashWindow does, and a function missing here is not offered by this table.
constexpr TForwardedEntry WindowCalls[] = {
    {"pcFuncChangeCaption", ChangeCaption},
    {"pcFuncChangeFormColor", ChangeFormColor},
    {"pcFuncChangeAppFormColor", ChangeAppFormColor},
    {"pcFuncChangeOnlyBorderForm", ChangeOnlyBorderForm},
    {"pcFuncFlashWindow", FlashWindow},
    {"pcFuncFlashWindowMainForm", FlashWindow},
    {"pcFuncShakeWindow", ShakeWindow},
    {"pcFuncBringToFront", BringToFrontActive},
    {"pcFuncBringToFrontInactive", BringToFrontInactive},
    {"pcFuncSysCommandMoveForm", SysCommandMoveForm},
    {"pcFuncCloseForm", CloseForm},
    {"pcFuncChangeFormSize", ChangeFormSize},
    {"pcFuncSetZoomLevel", SetZoomLevel},
    {"pcFuncSetAppLock", SetAppLock},
    {"pcFuncSetAppLockSimple", SetAppLockSimple},
    {"pcFuncResponsePwdConfirm", ResponsePwdConfirm},
};

}  // namespace

std::span<const TForwardedEntry> ForwardedWindowCalls() {
    return WindowCalls;
}

// The page events of TChromiumInfo: each applies its rule and hands the result to the client.

#include "BrowserHostCalls.h"
#include "ConsoleRule.h"
#include "EditMenu.h"
#include "EscapeRule.h"
#include "JsString.h"
#include "LoadEndRouter.h"
#include "LoadErrorRouter.h"
#include "PopupKinds.h"
#include "uBridgeScript.h"
#include "uChromiumInfo.h"
#include "uFrmBase.h"
#include "uGlobal.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"

#include <QWebEngineView>

namespace {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

QString ProductCaption() {
    return GetPluginLangStr(QStringLiteral("1000"), QStringLiteral("제플로 메신저"));
}

bool IsMain(const WebPage& page) {
    return page.role() == TBrowserRole::Main;
}

// A popup of kind None gets no load-end handling, dialog box or context menu here. OnLoadError and
// OnBeforeUnloadDialog test the role alone, so they cover such a popup too.
bool IsKnownPopup(const WebPage& page) {
    return page.role() == TBrowserRole::Popup && page.popupKind() != popup_kind::None;
}

// The pages of the log-in road lie below the web application's root with its closing "/";
// nothing is routed while the service information has not named the root.
QString RoadRoot() {
    return ProductUrlInfo.NemrixRoot.isEmpty() ? QString() : ProductUrlInfo.NemrixRootUrl;
}

// The widget that shows page; the registry of open windows knows a popup's window by it.
QWidget* ViewOf(WebPage& page) {
    // Null while no view shows the page, so code that uses the widget itself, such as its window,
    // tests for that first.
    return QWebEngineView::forPage(&page);
}

}  // namespace

void TChromiumInfo::OnLoadStart(WebPage& page, const QUrl& url) {
    // The whole address is compared, so "pc/main" followed by a query or a fragment does not
    // count.
    if (IsMain(page) && FHost &&
        url.toString() == ProductUrlInfo.NemrixRootUrl + QLatin1String("pc/main")) {
        FHost->ReloadUserRegInfo();
    }
}

void TChromiumInfo::OnLoadEnd(WebPage& page, const QUrl& url, int httpStatus) {
    if (IsMain(page)) {
        // The main page's load ends are routed whatever the address. Only popups skip the empty
        // and the blank page, which are not yet their content.
        RouteMainLoadEndOf(page, url, httpStatus);
    } else if (IsKnownPopup(page) && !url.isEmpty() && url != QUrl(QStringLiteral("about:blank"))) {
        PopupLoadEnd(page);
    }
}

void TChromiumInfo::PopupLoadEnd(WebPage& page) {
    QWidget* view = ViewOf(page);
    // The main window's bottom page is shown by the client and is not looked up among the TFrmBase
    // windows. It returns even when there is no client or no view, so it never reaches that
    // lookup.
    if (page.popupKind() == popup_kind::MainBottom) {
        LogEvent(QStringLiteral("LoadEnd MainBottom"));
        if (FHost && view) {
            FHost->ShowMainBottom(view);
        }
        return;
    }
    TFrmBase::LoadEndBrowserByBrowserHWnd(QString(), view);
}

void TChromiumInfo::RouteMainLoadEndOf(WebPage& page, const QUrl& url, int httpStatus) {
    // The decision rests on the address, the HTTP status and the login state at this moment. While
    // RoadRoot is empty no page counts as part of the log-in road.
    const auto decision =
        RouteMainLoadEnd(url.toString(), httpStatus, MyInfo.LoginState, RoadRoot());
    if (!decision) {
        return;
    }
    // Logged before the test of FHost, so the decision leaves its trace even when no client is
    // there to act on it.
    for (const QString& line : decision->LogLines) {
        LogEvent(line);
    }
    if (!FHost) {
        return;
    }
    switch (decision->Action) {
        case TLoadEndAction::None:
            break;
        case TLoadEndAction::DoBeforeLogin:
            FHost->DoBeforeLogin();
            break;
        case TLoadEndAction::StopLogin:
            FHost->StopLoginAction(false, false);
            break;
        case TLoadEndAction::StopLoginWithAuthBox:
            StopLoginWithBox(GetPluginLangStr(QStringLiteral("1303"),
                                              QStringLiteral("올바른 로그인 인증이 아닙니다.")));
            break;
        case TLoadEndAction::StopLoginWithFailBox:
            StopLoginWithBox(LoginFailBoxText(decision->FailStage, httpStatus));
            break;
        case TLoadEndAction::ReadLogonCheckText:
            // The text arrives later, after this method has returned. The lambda holds a copy of
            // the host pointer, so a later SetHostCalls does not redirect it, and the client must
            // still exist when the text comes.
            page.toPlainText([host = FHost](const QString& text) {
                host->CallbackGetText_UserLogonCheck(text);
            });
            break;
        case TLoadEndAction::ReadLogonText:
            page.toPlainText(
                [host = FHost](const QString& text) { host->CallbackGetText_UserLogon(text); });
            break;
        case TLoadEndAction::StartSuccessLoginTimer:
            FHost->StartSuccessLoginTimer();
            break;
        case TLoadEndAction::LoadBlank:
            // OnLoadEnd does not filter blank addresses for the main page, so the end of this load
            // is routed through here again.
            page.load(QUrl(QStringLiteral("about:blank")));
            break;
    }
}

// Reached through the callback the constructor gives the request interceptor, not through a page
// event.
void TChromiumInfo::OnSilentLogout() {
    if (FHost) {
        FHost->ThreadMessageBoxLogout(
            ProductCaption(),
            GetPluginLangStr(QStringLiteral("1314"), QStringLiteral("로그아웃되었습니다.")));
    }
}

// FHost is not tested here: RouteMainLoadEndOf calls this only after its own null test, and a new
// caller must do the same.
void TChromiumInfo::StopLoginWithBox(const QString& text) {
    FHost->StopLoginAction(false, false);
    FHost->ThreadMessageBox(ProductCaption(), text);
}

void TChromiumInfo::OnLoadError(WebPage& page, const QUrl& url, int errorCode, const QString&) {
    if (page.role() == TBrowserRole::Popup) {
        // A popup's error is logged and goes no further, so it cannot disturb the log-in. The
        // address is appended after the arg calls, so a "%20" in it is not taken for a place
        // marker.
        LogEvent(
            QStringLiteral("LoadError POPUP : %1 : %2 - ").arg(errorCode).arg(MyInfo.LoginState) +
            url.toString());
        return;
    }
    if (!IsMain(page)) {
        return;
    }
    // Same pattern as at a load end: no decision means nothing to do, and the log lines are
    // written before the client is needed.
    const auto decision =
        RouteMainLoadError(url.toString(), errorCode, MyInfo.LoginState, RoadRoot());
    if (!decision) {
        return;
    }
    for (const QString& line : decision->LogLines) {
        LogEvent(line);
    }
    if (!FHost) {
        return;
    }
    if (decision->Action == TLoadErrorAction::DoBeforeLogin) {
        FHost->DoBeforeLogin();
    } else if (decision->Action == TLoadErrorAction::RetryLoginAttempt) {
        // A retry goes through a timer instead of loading again inside the error event.
        FHost->StartLoginAttemptTimer();
    }
}

void TChromiumInfo::OnConsoleMessage(WebPage& page, const QString& message, const QString& source,
                                     int line) {
    // For a page other than the main one the rule gets an empty address, which has no bridge
    // origin. The origins are worked out anew for each message, so a change of the product
    // addresses counts at once.
    const TConsoleDecision decision = ApplyConsoleRule(
        message, source, line, IsMain(page) ? page.url() : QUrl(), BridgeOrigins(ProductUrlInfo));
    if (decision.LogLine) {
        LogEvent(*decision.LogLine);
    }
    if (decision.StopLogin && FHost) {
        FHost->StopLoginAction(false, false);
    }
}

// The page is not looked at: a popup's lost render process stops the log-in just as the main
// page's does.
void TChromiumInfo::OnRenderProcessTerminated(WebPage&) {
    if (FHost) {
        FHost->StopLoginAction(false, false);
    }
}

// Only the navigation type counts. False refuses the navigation, so links, forms, reloads and
// redirects pass whatever their address or frame.
bool TChromiumInfo::OnBeforeBrowse(WebPage&, const QUrl&, QWebEnginePage::NavigationType type,
                                   bool) {
    // Back and forward through the history would leave the web application's own road.
    return type != QWebEnginePage::NavigationTypeBackForward;
}

// Without a client, or for a page that is neither the main one nor a known popup, no box is shown
// and the answer is false.
bool TChromiumInfo::OnJsDialog(WebPage& page, TJsDialogKind kind, const QString& message) {
    if (!FHost || !(IsMain(page) || IsKnownPopup(page))) {
        return false;
    }
    bool answer = false;
    // Only a confirm question takes its answer from the user. Any other kind is shown as a message
    // and answers false.
    if (kind == TJsDialogKind::Confirm) {
        answer = FHost->ConfirmBox(ProductCaption(), message);
    } else {
        FHost->ThreadMessageBox(ProductCaption(), message);
    }
    // The window whose page asked comes up again, not the main window above it.
    if (IsMain(page) || page.popupKind() == popup_kind::MainBottom) {
        FHost->RefreshZOrder();
    } else {
        TFrmBase::SetInactiveTopFormByBrowserHWnd(QString(), ViewOf(page));
    }
    return answer;
}

std::optional<bool> TChromiumInfo::OnBeforeUnloadDialog(WebPage& page, const QString& message) {
    // The main browser's question stays the engine's; a popup asks with our box and tells the
    // main page what the user chose for which window.
    if (!FHost || page.role() != TBrowserRole::Popup || message.isEmpty()) {
        return std::nullopt;
    }
    const bool leave = FHost->ConfirmBox(ProductCaption(), message);
    // The main page is told of either choice, staying included. For a popup with the direct name
    // "memo:3" that the user agrees to leave, it gets true and that name.
    FHost->RunMainFrameScript(QStringLiteral("window.onBeforeUnloadDialog(") + JsBool(leave) +
                              QLatin1Char(',') + JsString(page.directName()) +
                              QStringLiteral(");"));
    return leave;
}

bool TChromiumInfo::OnEscapeKey(WebPage& page, bool inEditableField) {
    // A missing client counts as no reactivation pending.
    const TEscapeAction action = ApplyEscapeRule(
        {page.role(), page.popupKind(), inEditableField, FHost && FHost->IsReactivationPending()});
    switch (action) {
        case TEscapeAction::CloseMainWindow:
            if (FHost) {
                FHost->CloseMainWindow();
            }
            // Without a client nothing was closed, so the key is reported as not handled.
            return FHost != nullptr;
        case TEscapeAction::CloseWebViewWindow:
            // The window's own close action, for windows that let Escape close them.
            TFrmBase::CloseActionWindowByBrowserHWnd(QString(), ViewOf(page), true);
            // The key counts as handled even if the window does not let Escape close it, since the
            // outcome of the call is not looked at.
            return true;
        case TEscapeAction::None:
            break;
    }
    return false;
}

void TChromiumInfo::OnContextMenu(WebPage& page, QPoint point, bool editable,
                                  QWebEngineContextMenuRequest::EditFlags flags) {
    // -1 stands for no position. It is set first so that a page refused below does not leave the
    // point of an earlier menu behind.
    CursorX = -1;
    CursorY = -1;
    if (!IsMain(page) && !IsKnownPopup(page)) {
        return;
    }
    // Below a popup's caption the menu opens a caption's height lower, as on the main window.
    constexpr int popupOffset = 32;
    if (!IsMain(page)) {
        // A popup asked at (100, 200) opens its menu at (100, 232), and CursorY keeps the shifted
        // 232.
        point.ry() += popupOffset;
    }
    CursorX = point.x();
    CursorY = point.y();
    if (editable) {
        // Prepare must come before popup: it ties the menu to this page and sets which items the
        // field allows.
        FEditMenu->Prepare(&page, flags);
        FEditMenu->popup(point);
    }
}

void TChromiumInfo::OnDragEnter(WebPage& page, const QStringList& files) {
    const TDragTarget target = DragTargetOf(page.role(), page.popupKind(), !files.isEmpty());
    bool begins = false;
    if (target == TDragTarget::MainWindow) {
        // The main window's guard is a member compared with the current time, and an enter it
        // refuses changes nothing.
        begins = FMainDragGuard.TryBegin(TDragGuard::Clock::now());
    } else if (target == TDragTarget::WebViewWindow) {
        // A popup's guard is its window's one-shot timer.
        if (TFrmBase* form = TFrmBase::FindFormByBrowserHWnd(QString(), ViewOf(page));
            form && !form->DragGuardTimer().isActive()) {
            // Until this timer runs out, further enters over the same window are ignored, so
            // moving in and out of its view neither clears the paths nor logs again.
            form->DragGuardTimer().start();
            begins = true;
        }
    }
    if (begins) {
        // A drag is no pick: the paths wait for the drop, and the last drop's are gone.
        MyInfo.DragFileNames = QStringList();
        LogEvent(QStringLiteral("OnDragEnter : %1").arg(files.size()));
    }
}

// No drag guard is asked here, so each drop with a valid target counts, even right after another.
void TChromiumInfo::OnDrop(WebPage& page, const QStringList& files) {
    if (DragTargetOf(page.role(), page.popupKind(), !files.isEmpty()) == TDragTarget::None) {
        return;
    }
    // DragFileNames holds the last drop alone, while AllowChosenFiles adds to a growing list, so
    // files of earlier drops can still be served by "local".
    MyInfo.DragFileNames = files;
    AllowChosenFiles(files);
    LogEvent(QStringLiteral("OnDrop : %1").arg(files.size()));
}

bool TChromiumInfo::OnSetFocus(WebPage& page, TFocusSource source) {
    const QWidget* view = ViewOf(page);
    // The main browser waits only for a client window still under construction around it.
    const auto* window = view ? qobject_cast<const TFrmBase*>(view->window()) : nullptr;
    // No view, or a view outside a TFrmBase window, counts as ready. Only a TFrmBase window that
    // is not yet initialised reports otherwise.
    const TSetFocusDecision decision = DecideSetFocus(page.role(), page.popupKind(), source,
                                                      window == nullptr || window->Initialised());
    // The window is told even when the same decision keeps the focus away, because the two results
    // are independent.
    if (decision.NotifyWebViewWindow) {
        TFrmBase::BrowserSetFocusByBrowserHWnd(QString(), view);
    }
    return decision.Cancel;
}

void TChromiumInfo::OnGotFocus(WebPage& page) {
    if (ShouldReportGotFocus(page.role(), page.popupKind(), MyInfo.LoginState)) {
        TFrmBase::BrowserGotFocusByBrowserHWnd(QString(), ViewOf(page));
    }
}

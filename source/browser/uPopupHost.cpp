/*
 * Answers a window.open request in two stages, because the engine needs a page at once while the
 * decision needs the window's name. CreateHeldPage returns a page whose navigation a THeldPopup
 * holds back, and a queued script then reports to Decide. Decide joins that report with
 * RequestFor's picture of the opener and the settings, then opens a window or disposes of the
 * page. OpenWindow gives an accepted page the same window creator, so popups of popups take the
 * same path. SetPopupEvents must come before the first accepted popup, since OpenWindow passes on
 * the pointer it finds then.
 */
#include "uPopupHost.h"

#include "BrowserEvents.h"
#include "PopupBrowserView.h"
#include "WebPage.h"
#include "uBridge.h"
#include "uBridgeScript.h"
#include "uCommon_shell.h"
#include "uFrmBase.h"
#include "uGlobal.h"
#include "uProductInfo.h"
#include "uRegInfo.h"
#include "uSoundInfo.h"
#include "uWebViewBrowser.h"
#include "uWebViewForms.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

void Log(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

// Falls back to the primary screen for a null window; with no screen at all the result is an empty
// rectangle, so its size is 0 by 0.
QRect AvailableGeometryAt(const QWidget* window) {
    QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

WindowOptions OptionsOf(const TPopupChromiumInfo& info, const TPopupDecision& decision) {
    WindowOptions options;
    options.Skinned = info.Skinned;
    options.FormKeyName = info.KindName;
    options.DirectName = info.DirectName;
    options.TargetName = info.TargetName;
    options.WindowKind = info.Kind;
    options.ShowStayOnTopButton = info.ShowStayOnTopButton;
    options.ShowMainMenuButton = info.ShowMainMenuButton;
    options.ShowTransparencyGrip = info.ShowTransparencyGrip;
    options.DesktopOwned = info.DesktopOwned;
    options.Activate = info.Activate;
    options.OwnerModal = info.OwnerModal;
    options.Minimized = info.Minimized;
    options.KeepPosition = info.KeepPosition;
    options.PlaceWindow = info.PlaceWindow;
    options.Cascade = info.Cascade;
    options.Registered = true;
    // Each dimension falls back by itself: a decided width of 0 with 400 in info gives 400, while
    // a decided height of 300 still wins over the height in info.
    options.Width = decision.Width > 0 ? decision.Width : info.Width;
    options.Height = decision.Height > 0 ? decision.Height : info.Height;
    options.MinWidth = info.MinWidth;
    options.MinHeight = info.MinHeight;
    options.Caption = info.Caption;
    options.ColorScheme = info.ColorScheme;
    options.IconKey = info.IconKey;
    return options;
}

// The web-view window of an accepted popup: the window of its kind's class around the page,
// shown once the page has loaded; it frees itself when closed.
QWidget* CreateWebViewWindow(const TPopupChromiumInfo& info, const TPopupDecision& decision,
                             WebPage* page, QWidget* owner) {
    TFrmWebView* window = CreateWebViewForm(info.FormClass, OptionsOf(info, decision), owner);
    QWebEngineView* view = CreatePopupBrowserView(page);
    HostWebView(window, view, true);
    // A context menu is placed by the cursor taken at decision time, and moved before the first
    // DoShowFormStart call so that it does not appear elsewhere first.
    if (info.Kind == pkContextMenu) {
        const QSize size(window->Options().Width, window->Options().Height);
        window->move(
            ContextMenuPosition(decision.Cursor, size, owner ? owner->frameGeometry() : QRect()));
    }
    // The window is the receiver of both connections, so they end with it. They are made before
    // OpenWindow loads the held address, and loadFinished also comes after a failed load, so a
    // page that cannot load still reaches DoShowFormStart(true).
    QObject::connect(page, &QWebEnginePage::windowCloseRequested, window, &QWidget::close);
    QObject::connect(page, &QWebEnginePage::loadFinished, window,
                     [window] { window->DoShowFormStart(true); });
    window->DoShowFormStart(false);
    return window;
}

}  // namespace

// A popup page from its creation until the decision: its first navigation is held back, its
// other events go nowhere. Deletes itself once decided.
class TPopupHost::THeldPopup : public QObject, public TBrowserEvents {
public:
    // The page is the QObject parent, so deleting a refused page also deletes this object and
    // cancels the timers bound to it.
    THeldPopup(TPopupHost* host, WebPage* page, WebPage* opener)
        : QObject(page), Host(host), Page(page), Opener(opener) {}

    TPopupHost* Host;
    WebPage* Page;
    // The opener can be closed while the script's answer is pending; the pointer then reads as
    // null instead of dangling.
    QPointer<WebPage> Opener;
    std::optional<QUrl> HeldUrl;
    bool Decided = false;
    std::function<void(const QUrl&)> OnUrl;  // set while a decision waits for the address

    void OnLoadStart(WebPage&, const QUrl&) override {}
    void OnLoadEnd(WebPage&, const QUrl&, int) override {}
    void OnLoadError(WebPage&, const QUrl&, int, const QString&) override {}
    void OnConsoleMessage(WebPage&, const QString&, const QString&, int) override {}
    void OnRenderProcessTerminated(WebPage&) override {}
    bool OnBeforeBrowse(WebPage&, const QUrl& url, QWebEnginePage::NavigationType,
                        bool isMainFrame) override {
        // Only the first main-frame address is kept. A later one, or one from a sub-frame, is
        // refused without being recorded, so OnUrl runs at most once.
        if (isMainFrame && !HeldUrl) {
            HeldUrl = url;
            if (OnUrl) {
                // Queued so that the callback, which opens the address and discards the page, runs
                // after the engine has left this navigation request.
                QTimer::singleShot(0, this, [this, url] { OnUrl(url); });
            }
        }
        return false;
    }
    bool OnJsDialog(WebPage&, TJsDialogKind, const QString&) override { return false; }
};

TPopupHost::TPopupHost(TBridge* bridge, QWebEngineProfile* profile, QObject* parent)
    : QObject(parent), FBridge(bridge), FProfile(profile) {
    // The default ignores the target name and passes the address on fully percent-encoded. The
    // three handlers set here are public members, so an owner can replace them after construction.
    OpenOutside = [](const QUrl& url, const QString&) {
        TCommonClass::OpenUrl(url.toString(QUrl::FullyEncoded));
    };
    PlayNotifySound = [] { SoundInfo.Play(SoundInfo.NotiSound); };
    CreatePopupWindow = CreateWebViewWindow;
}

TPopupHost::~TPopupHost() = default;

void TPopupHost::AttachMain(WebPage* page, QWidget* mainWindow) {
    FMainPage = page;
    FMainWindow = mainWindow;
    page->setWindowCreator(
        [this, page](QWebEnginePage::WebWindowType) { return CreateHeldPage(page); });
}

// The event host is set before the page is returned, so even the first navigation meets the
// THeldPopup. The name is read from a zero timer because the engine adopts the page only after
// this function returns.
QWebEnginePage* TPopupHost::CreateHeldPage(WebPage* opener) {
    auto* page = new WebPage(FProfile);
    auto* held = new THeldPopup(this, page, opener);
    page->setEventHost(held);
    page->setPromptAnswerer(FBridge->Attach(page));
    // Read in the client's own script world, where the opener's script cannot replace
    // window.opener; the name belongs to the window and is the same in every world. The new
    // page's blank document took the origin of the frame that opened it; without an opener
    // (cut, or never given) nobody can say which frame asked, so it counts as a sub-frame's.
    QTimer::singleShot(0, held, [this, held, page] {
        page->runJavaScript(
            QStringLiteral("[String(window.name), !window.opener || "
                           "window.opener !== window.opener.top, String(window.origin)]"),
            QWebEngineScript::ApplicationWorld, [this, held](const QVariant& result) {
                const QVariantList values = result.toList();
                Decide(held, values.value(0).toString(), values.value(1).toBool(),
                       QUrl(values.value(2).toString()));
            });
    });
    return page;
}

TPopupRequest TPopupHost::RequestFor(const THeldPopup& held, const TPopupChromiumInfo& info) const {
    TPopupRequest request;
    // The null test matters: once both the opener and the main page are gone, two null pointers
    // would compare equal and the popup would pass as the main browser's.
    request.FromMainBrowser = held.Opener && held.Opener == FMainPage;
    if (!request.FromMainBrowser && held.Opener) {
        // The bottom panel's page has no window of its own: its kind speaks for it.
        if (held.Opener->role() == TBrowserRole::Popup &&
            held.Opener->popupKind() == pkMainBottom) {
            request.OpenerKind = pkMainBottom;
        } else if (const TFrmBase* opener = WindowOfPage(held.Opener)) {
            request.OpenerKind = static_cast<quint8>(opener->WindowKind());
            request.OpenerRegistered = true;
        }
    }
    request.UseNotify = MyInfo.UseNotify;
    request.NotifyType = MyInfo.NotifyType;
    request.Cursor = QCursor::pos();
    // The stored size is looked up only for a window that is both placed and keeps its position;
    // for other kinds SavedSize stays as TPopupRequest initialises it.
    if (info.PlaceWindow && info.KeepPosition) {
        bool found = false;
        int width = 0, height = 0;
        TRegInfo::GetFormPositionOnlyReg(info.KindName, info.DirectName, found, width, height);
        request.SavedSize = QSize(width, height);
    }
    // Measured on the main window's screen whichever window the opener is in, or on the primary
    // screen once the main window is gone.
    request.OpenerWorkArea = AvailableGeometryAt(FMainWindow).size();
    return request;
}

void TPopupHost::Decide(THeldPopup* held, const QString& windowName, bool fromSubFrame,
                        const QUrl& openerOrigin) {
    // One decision per page: a second answer would otherwise open or delete the same page again.
    if (held->Decided) {
        return;
    }
    held->Decided = true;
    // The parser gets the name with the prefix in front, while the log and OpenOutside get the
    // bare name.
    const QString fullName = QString::fromLatin1(PopupNamePrefix) + windowName;
    TPopupChromiumInfo info;
    ParsePopupChromiumInfo(fullName, info);
    TPopupRequest request = RequestFor(*held, info);
    request.FromSubFrame = fromSubFrame;
    request.OpenerIsApplication = IsBridgeOrigin(openerOrigin, BridgeOrigins(ProductUrlInfo));
    const TPopupDecision decision = DecideBeforePopup(info, request);
    WebPage* page = held->Page;
    switch (decision.Action) {
        case TPopupAction::OpenWindow:
            OpenWindow(held, info, decision);
            return;
        case TPopupAction::OpenOutside: {
            Log(QStringLiteral("BeforePopup NavigateDefaultBrowser pwtNull : ") + windowName);
            // Used at once or kept as OnUrl. It needs deleteLater, since deleting the page
            // directly would destroy the THeldPopup, and with it the function that is still
            // running.
            auto open = [this, page, windowName](const QUrl& url) {
                OpenOutside(url, windowName);
                page->deleteLater();
            };
            if (held->HeldUrl) {
                open(*held->HeldUrl);
            } else {
                held->OnUrl = open;  // the address has not been asked for yet
                // If no address arrives within 5 seconds the page goes, taking the waiting
                // callback with it. The timer is bound to the page, so it does nothing when the
                // page has already been deleted.
                QTimer::singleShot(5000, page, &QObject::deleteLater);
            }
            return;
        }
        case TPopupAction::PlaySound:
            PlayNotifySound();
            page->deleteLater();
            return;
        case TPopupAction::Refuse:
            page->deleteLater();
            return;
    }
}

// Everything that identifies the page and receives its events is set before the load at the end,
// so the first real navigation already reaches FPopupEvents and not the held object.
void TPopupHost::OpenWindow(THeldPopup* held, const TPopupChromiumInfo& info,
                            const TPopupDecision& decision) {
    WebPage* page = held->Page;
    TPopupChromiumInfo shown = info;
    shown.Minimized =
        OpensMinimized(info, MyInfo.TalkViewPopup, MyInfo.NoteViewPopup, MyInfo.MemoViewPopup);
    // The main window owns popups of the main page and those whose opener has closed; a popup of
    // another page belongs to that page's window.
    QWidget* owner = FMainWindow;
    if (held->Opener && held->Opener != FMainPage) {
        owner = WindowOfPage(held->Opener);
    }
    // A handle in the name names the owner instead (the user chooser a send window asked for);
    // only an open window of the client can be named.
    if (info.OwnerHandle != 0) {
        // The lookup result replaces the owner chosen above, even when it is null. Going through
        // quint32 keeps the upper half of a 64-bit WId zero, so a handle with its top bit set is
        // not sign-extended.
        owner = TFrmBase::FindFormByHWnd(QString(), WId(quint32(info.OwnerHandle)));
    }
    page->setRole(TBrowserRole::Popup, info.Kind);
    // Downloads and the page calls about this window name it by its direct name.
    page->setDirectName(info.DirectName);
    page->setEventHost(FPopupEvents);
    page->setWindowCreator(
        [this, page](QWebEnginePage::WebWindowType) { return CreateHeldPage(page); });
    // Copied before the held object is scheduled for deletion, because window creation comes
    // between here and the load.
    const std::optional<QUrl> url = held->HeldUrl;
    held->deleteLater();
    if (info.Kind == pkMainBottom) {
        Log(QStringLiteral("AfterCreated MainBottom"));
        // No window of its own: the main window's bottom panel takes the view, at this height,
        // when its page has loaded.
        QWidget* view = CreatePopupBrowserView(page);
        view->resize(info.Width, info.Height);
    } else {
        CreatePopupWindow(shown, decision, page, owner);
    }
    // Replays the navigation that was refused while held. Without one the page has not asked for
    // an address yet, and its first request goes straight to FPopupEvents.
    if (url) {
        page->load(*url);
    }
}

std::optional<TBridgeWindowState> TPopupHost::FindWindow(const QString& directName) const {
    // The two main names are settled here without searching the registry, so they give no result
    // once the main window is destroyed.
    if (directName == u"app-main:0" || directName == u"NEMRIX") {
        return FMainWindow ? std::optional(WindowStateOf(FMainWindow, true)) : std::nullopt;
    }
    bool isMain = false;
    const TFrmBase* window = TFrmBase::FindFormByDirectName(directName, isMain);
    return window ? std::optional(WindowStateOf(window, false)) : std::nullopt;
}

// A page without a view, such as one still held, gives nullptr, and so does a null page.
TFrmBase* WindowOfPage(QWebEnginePage* page) {
    QWebEngineView* view = page ? QWebEngineView::forPage(page) : nullptr;
    return view ? TFrmBase::FindFormByBrowserHWnd(QString(), view) : nullptr;
}

TBridgeWindowState WindowStateOf(const QWidget* window, bool isMain) {
    TBridgeWindowState state;
    state.IsMain = isMain;
    state.Caption = window->windowTitle();
    state.Visible = window->isVisible();
    state.Minimized = window->isMinimized();
    state.Foreground = QApplication::activeWindow() == window->window();
    // A window that is not a TFrmSkinBase reports no border-only state, and its activity comes
    // from Qt instead of the form's own flag.
    const auto* form = qobject_cast<const TFrmSkinBase*>(window);
    state.OnlyBorder = form && form->OnlyBorder();
    state.Active = form ? form->IsActive() : window->isActiveWindow();
    state.Width = window->width();
    state.Height = window->height();
    state.MinWidth = window->minimumWidth();
    state.MinHeight = window->minimumHeight();
    // Qt marks an unlimited maximum with QWIDGETSIZE_MAX, 16777215; it is reported as 0, while a
    // real limit such as 800 passes unchanged.
    const auto limit = [](int value) { return value >= QWIDGETSIZE_MAX ? 0 : value; };
    state.MaxWidth = limit(window->maximumWidth());
    state.MaxHeight = limit(window->maximumHeight());
    return state;
}

#pragma once
// TPopupHost: turns the page's window.open requests into native windows by their popup window
// name. The new page is held before its first navigation, its window.name is read, and only
// then is the popup refused, handed to the external browser, answered by the notification
// sound alone, or given a native window.

#include "uBridgeImmediate.h"
#include "uPopupChromiumInfo.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QWebEnginePage;
class QWebEngineProfile;
class QWidget;
class TBridge;
class TBrowserEvents;
class WebPage;

class TPopupHost : public QObject {
    Q_OBJECT
public:
    TPopupHost(TBridge* bridge, QWebEngineProfile* profile, QObject* parent = nullptr);
    ~TPopupHost() override;

    // The main browser's page and its window ("app-main:0", "NEMRIX").
    void AttachMain(WebPage* page, QWidget* mainWindow);
    // The event host of the popups' pages once they are native windows; not owned.
    void SetPopupEvents(TBrowserEvents* events) { FPopupEvents = events; }

    // Opens an address in the user's external browser (http and https only by default).
    std::function<void(const QUrl& url, const QString& targetName)> OpenOutside;
    // Plays the notification sound.
    std::function<void()> PlayNotifySound;
    // Makes the native window of an accepted popup around its page and shows it; by default the
    // window of the kind's class at the decided size.
    std::function<QWidget*(const TPopupChromiumInfo& info, const TPopupDecision& decision,
                           WebPage* page, QWidget* owner)>
        CreatePopupWindow;

    // The newest open window of a direct name in the registry of open windows (the main window
    // for its two names).
    std::optional<TBridgeWindowState> FindWindow(const QString& directName) const;

private:
    class THeldPopup;
    friend class THeldPopup;

    QWebEnginePage* CreateHeldPage(WebPage* opener);
    void Decide(THeldPopup* held, const QString& windowName, bool fromSubFrame,
                const QUrl& openerOrigin);
    void OpenWindow(THeldPopup* held, const TPopupChromiumInfo& info,
                    const TPopupDecision& decision);
    TPopupRequest RequestFor(const THeldPopup& held, const TPopupChromiumInfo& info) const;

    TBridge* FBridge;
    QWebEngineProfile* FProfile;
    TBrowserEvents* FPopupEvents = nullptr;
    QPointer<WebPage> FMainPage;
    QPointer<QWidget> FMainWindow;
};

class TFrmBase;

// The bridge's view of a window.
TBridgeWindowState WindowStateOf(const QWidget* window, bool isMain);
// The open window that hosts page's view; nullptr when none.
TFrmBase* WindowOfPage(QWebEnginePage* page);

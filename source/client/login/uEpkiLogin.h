#pragma once
// One certificate request at a time: the portal's confirmation page is loaded into a hidden
// browser, its text is searched for the portal's result markers, and the result acts on the
// request's kind: "LOGIN" (the log-in attempt), "LOCK" (the unlock) or "WEB" (the page's own).

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QWebEngineLoadingInfo;
class QWebEnginePage;

// The first of the portal's result markers found in its page's text, in the portal's order,
// with its result code; none when the page holds none of them.
struct TEpkiPageResult {
    int Code = -11;
    QString Marker;
};
std::optional<TEpkiPageResult> EpkiResultOfPage(const QString& text);

// What a request needs of the client around it.
struct TEpkiLoginPorts {
    std::function<bool()> LoggedOut;  // the user logged out meanwhile
    std::function<QString()> UserId;
    std::function<QString()> PortalHost;
    std::function<void(const QString& text)> ShowBox;
    std::function<void(const QString& kind, const QString& data, bool ok)> ResultAction;
};

class TEpkiLogin : public QObject {
public:
    // browser: the hidden authentication browser, owned by the caller.
    TEpkiLogin(QWebEnginePage* browser, TEpkiLoginPorts ports);

    // Starts a request; one already running is ended as failed first.
    void DoLoginEPKI(const QString& kind, const QString& data);
    bool Running() const { return FRunning; }

private:
    void OnLoadingChanged(const QWebEngineLoadingInfo& loading);
    void OnWebBrowserPKIAuthDocumentComplete();
    void Poll();
    void Finish(bool ok);
    void Fail(const QString& box);
    // An error of the request: logged, told with its box, and the request fails.
    void Error(const QString& message);

    QWebEnginePage* FBrowser;
    TEpkiLoginPorts FPorts;
    QTimer FPoll;
    QString FKind;
    QString FData;
    bool FRunning = false;
    bool FPageLoaded = false;  // the portal's page has ended its load
    int FPasses = 0;
};

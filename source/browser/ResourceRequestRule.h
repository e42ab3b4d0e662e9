#pragma once
// What happens to a request before the browser sends it: server images the client holds a copy
// of are read through "localres", and a request for the log-in page while logged on means the
// server logged the user out. Pure rules; the request interceptor applies them.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

enum class TRequestKind { Image, Xhr, Font, Other };

// A folder of server images and the local folder that mirrors it.
struct TLocalCopyRoot {
    QString ServerPrefix;
    QString LocalFolder;
};

// The mirrored folders, in the order they are tried: chat backgrounds under the file server,
// then the pc images, emoticons and new images under the resource server.
QList<TLocalCopyRoot> LocalCopyRoots(const QString& fileRoot, const QString& resourceRoot,
                                     const QString& resourcesPath, const QString& resourcesImgPath);

// The "localres" address of url's local copy: url must begin with prefix, the rest after it is
// the path under folder (which must exist) and the file must exist there, inside the folder.
std::optional<QUrl> GetLocalResource(const QString& prefix, const QString& folder,
                                     const QString& url);

// The address a request is read from instead: only images and XHRs ending in .png, .jpg or .gif
// (any case; a query after the name does not match), and only without HTTPS.
std::optional<QUrl> LocalResourceRewrite(const QString& url, TRequestKind kind, bool useHttps,
                                         const QList<TLocalCopyRoot>& roots);

// The silent log-out watch of a request for the log-in page (rootUrl + "login", or an address
// holding rootUrl + "loginpc?lang="): the line to log, and whether the user was logged out by the
// server (log-in states after the log-in check).
struct TLogoutWatch {
    QString LogLine;
    bool LoggedOut = false;
};
// Whether a request comes from the web application itself: its top page is on one of origins
// and the asking document is too (initiator; an opaque or foreign one is not), or the browser
// itself loads it as the top page (no initiator).
bool IsApplicationRequest(const QUrl& initiator, const QUrl& firstPartyUrl, bool topPageLoad,
                          const QStringList& origins);
std::optional<TLogoutWatch> WatchSilentLogout(const QString& url, const QString& rootUrl,
                                              int loginState, const QString& mainFrameUrl);

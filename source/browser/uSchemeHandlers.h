#pragma once
// Handlers of the custom schemes, and the request interceptor: it redirects the "desktop-media"
// host under "http" (which Qt WebEngine does not let a handler own directly) and server images.

#include "ResourceRequestRule.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

#include <functional>
#include <list>
#include <optional>

// The private scheme that "http://desktop-media/..." is redirected to.
inline constexpr char DesktopMediaScheme[] = "nemrix-desktop-media";

// What the request interceptor reads for every request (set during start and log-in).
struct TRequestContext {
    bool UseHttps = false;
    QList<TLocalCopyRoot> LocalCopies;
    QString RootUrl;         // the web application's address, for the silent log-out watch
    QStringList AppOrigins;  // the watch heeds only the application's own requests
    int LoginState = 0;
};

// Every request of every page before it is sent (on the UI thread): "http://desktop-media/..."
// to the private scheme, server images to their local copies, and the silent log-out watch.
class TRequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    // loggedOut: the server logged the user out (asked on the UI thread, the request goes on).
    TRequestInterceptor(std::function<TRequestContext()> context, std::function<void()> loggedOut,
                        QObject* parent = nullptr);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    std::function<TRequestContext()> FContext;
    std::function<void()> FLoggedOut;
};

// "desktop-media": previews of the sources the last screen-share list named, for pages of the
// web application only (appRoot read for every request).
class TDesktopMediaScheme : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    TDesktopMediaScheme(std::function<QUrl()> appRoot, QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    std::function<QUrl()> FAppRoot;
};

// Who may read local files and from where, read afresh for every request (the web application's
// address and the received-file folder are known only after start).
struct TLocalSchemeAccess {
    QUrl AppRoot;            // only pages of this origin are answered
    QStringList Roots;       // folders the files must lie in
    QStringList Files = {};  // single files besides them (the ones the user chose)
};
using TLocalSchemeAccessSource = std::function<TLocalSchemeAccess()>;

// "local": a file by its path, read afresh each time.
class TFileScheme : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    TFileScheme(TLocalSchemeAccessSource access, QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    TLocalSchemeAccessSource FAccess;
};

// Whole copies of small images served through "localres", the least recently used dropped first.
// A cached file keeps its first content for the run.
class TFileResourceCache {
public:
    static constexpr qsizetype MaxEntryBytes = 1024 * 1024;
    static constexpr qsizetype MaxTotalBytes = 32 * 1024 * 1024;

    static bool Cacheable(const QString& path, qsizetype size);
    std::optional<QByteArray> Find(const QString& path);
    void Add(const QString& path, const QByteArray& content);

private:
    std::list<std::pair<QString, QByteArray>> FEntries;  // most recently used first
    QHash<QString, std::list<std::pair<QString, QByteArray>>::iterator> FIndex;
    qsizetype FTotal = 0;
};

// "localres": a file of the resource folders, small images kept in memory.
class TFileResourceScheme : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    TFileResourceScheme(TLocalSchemeAccessSource access, QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    TLocalSchemeAccessSource FAccess;
    TFileResourceCache FCache;
};

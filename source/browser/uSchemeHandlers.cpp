#include "uSchemeHandlers.h"

#include "LocalSchemeRule.h"
#include "uGlobal.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineUrlRequestJob>

namespace {

// The file a job may be answered with: the scheme's address rule, the asker's origin and the
// allowed folders. Logs why a request is refused.
std::optional<QString> PermittedFile(QWebEngineUrlRequestJob* job, const QString& scheme,
                                     const TLocalSchemeAccess& access) {
    const QString url = QString::fromUtf8(job->requestUrl().toEncoded());
    if (!IsAppOrigin(job->initiator(), access.AppRoot)) {
        LogThread->Log(QStringLiteral("EVENT"),
                       QStringLiteral("Scheme %1 refused for origin \"%2\": %3")
                           .arg(scheme, job->initiator().toString(), url));
        return std::nullopt;
    }
    const std::optional<QString> path = LocalUrlToPath(url, scheme);
    return path ? FileUnderRoots(*path, access.Roots) : std::nullopt;
}

void ReplyWithBytes(QWebEngineUrlRequestJob* job, const QString& path, const QByteArray& bytes) {
    auto* body = new QBuffer(job);
    body->setData(bytes);
    body->open(QIODevice::ReadOnly);
    job->reply(LocalFileMimeType(path).toUtf8(), body);
}

// Streams the file; a file that cannot be opened (no rights) is refused, not thrown at the engine.
void ReplyWithFile(QWebEngineUrlRequestJob* job, const QString& path) {
    auto* file = new QFile(path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    job->reply(LocalFileMimeType(path).toUtf8(), file);
}

}  // namespace

void TNotFoundSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

void TDesktopMediaInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    if (url.scheme() != QLatin1String("http") || url.host() != QLatin1String("desktop-media")) {
        return;
    }
    QUrl target;
    target.setScheme(QString::fromLatin1(DesktopMediaScheme));
    target.setPath(url.path());
    target.setQuery(url.query());
    info.redirect(target);
}

TFileScheme::TFileScheme(TLocalSchemeAccessSource access, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), FAccess(std::move(access)) {}

void TFileScheme::requestStarted(QWebEngineUrlRequestJob* job) {
    const std::optional<QString> path = PermittedFile(job, QStringLiteral("local"), FAccess());
    if (!path) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    ReplyWithFile(job, *path);
}

bool TFileResourceCache::Cacheable(const QString& path, qsizetype size) {
    static const QStringList images{QStringLiteral("png"), QStringLiteral("jpg"),
                                    QStringLiteral("gif"), QStringLiteral("webp")};
    return size <= MaxEntryBytes && images.contains(QFileInfo(path).suffix().toLower());
}

std::optional<QByteArray> TFileResourceCache::Find(const QString& path) {
    const auto found = FIndex.constFind(path);
    if (found == FIndex.cend()) {
        return std::nullopt;
    }
    FEntries.splice(FEntries.begin(), FEntries, *found);
    return FEntries.front().second;
}

void TFileResourceCache::Add(const QString& path, const QByteArray& content) {
    if (FIndex.contains(path) || !Cacheable(path, content.size())) {
        return;
    }
    FEntries.emplace_front(path, content);
    FIndex.insert(path, FEntries.begin());
    FTotal += content.size();
    while (FTotal > MaxTotalBytes) {
        FTotal -= FEntries.back().second.size();
        FIndex.remove(FEntries.back().first);
        FEntries.pop_back();
    }
}

TFileResourceScheme::TFileResourceScheme(TLocalSchemeAccessSource access, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), FAccess(std::move(access)) {}

void TFileResourceScheme::requestStarted(QWebEngineUrlRequestJob* job) {
    // The existence test comes first: a cached file deleted since answers "not found".
    const std::optional<QString> path = PermittedFile(job, QStringLiteral("localres"), FAccess());
    if (!path) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (const std::optional<QByteArray> cached = FCache.Find(*path)) {
        ReplyWithBytes(job, *path, *cached);
        return;
    }
    QFile file(*path);
    if (!TFileResourceCache::Cacheable(*path, file.size())) {
        ReplyWithFile(job, *path);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QByteArray content = file.readAll();
    FCache.Add(*path, content);
    ReplyWithBytes(job, *path, content);
}

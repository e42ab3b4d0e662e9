/*
 * Answers the pages' requests for local files and screen-share previews, and looks at requests
 * before they are sent. The interceptor turns desktop-media and server-image addresses into
 * redirects; the handlers check the asking page's origin, turn the address into a path and reply
 * with a stream or bytes. Both file schemes share PermittedFile, while desktop-media takes its
 * path from the screen-share code and so needs a source list made beforehand. Access data comes
 * through a callback at each request, so a changed folder counts from the next one on.
 */
#include "uSchemeHandlers.h"

#include "LocalSchemeRule.h"
#include "uCommon_loopback.h"
#include "uGlobal.h"
#include "uScreenShareUtil.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineUrlRequestJob>

namespace {

// The application's origin, where it is plain http on this machine only while the server there
// is the user's own.
bool IsOwnAppOrigin(const QUrl& initiator, const QUrl& appRoot) {
    return IsAppOrigin(initiator, appRoot) && !TCommonClass::IsForeignLoopbackServer(appRoot);
}

// The file a job may be answered with: the scheme's address rule, the asker's origin and the
// allowed folders. Logs why a request is refused.
std::optional<QString> PermittedFile(QWebEngineUrlRequestJob* job, const QString& scheme,
                                     const TLocalSchemeAccess& access) {
    const QString url = QString::fromUtf8(job->requestUrl().toEncoded());
    // The origin is tested before the address is read, so a foreign page gets the same refusal
    // whatever path it asks for.
    if (!IsOwnAppOrigin(job->initiator(), access.AppRoot)) {
        LogThread->Log(QStringLiteral("EVENT"),
                       QStringLiteral("Scheme %1 refused for origin \"%2\": %3")
                           .arg(scheme, job->initiator().toString(), url));
        return std::nullopt;
    }
    const std::optional<QString> path = LocalUrlToPath(url, scheme);
    if (!path) {
        return std::nullopt;
    }
    // The folders are tried first; the list of single files decides for a path outside them.
    // TFileResourceScheme passes that list empty.
    if (std::optional<QString> file = FileUnderRoots(*path, access.Roots)) {
        return file;
    }
    return ChosenFile(*path, access.Files);
}

// The buffer is a child of the job, so it lives while the engine reads and goes with the job.
// QBuffer holds its own implicitly shared copy of the bytes, so a cache entry may be dropped in
// the meantime.
void ReplyWithBytes(QWebEngineUrlRequestJob* job, const QString& path, const QByteArray& bytes) {
    auto* body = new QBuffer(job);
    body->setData(bytes);
    body->open(QIODevice::ReadOnly);
    job->reply(LocalFileMimeType(path).toUtf8(), body);
}

// Streams the file; a file that cannot be opened (no rights) is refused, not thrown at the engine.
void ReplyWithFile(QWebEngineUrlRequestJob* job, const QString& path, const QByteArray& mimeType) {
    // The engine reads the file after this function has returned, so it must live on the heap with
    // the job as its owner.
    auto* file = new QFile(path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    job->reply(mimeType, file);
}

void ReplyWithFile(QWebEngineUrlRequestJob* job, const QString& path) {
    ReplyWithFile(job, path, LocalFileMimeType(path).toUtf8());
}

// Narrows the engine's types to those the rewrite rule tells apart; a script or style sheet, for
// example, becomes Other.
TRequestKind KindOf(QWebEngineUrlRequestInfo::ResourceType type) {
    switch (type) {
        case QWebEngineUrlRequestInfo::ResourceTypeImage:
            return TRequestKind::Image;
        case QWebEngineUrlRequestInfo::ResourceTypeXhr:
            return TRequestKind::Xhr;
        case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
            return TRequestKind::Font;
        default:
            return TRequestKind::Other;
    }
}

}  // namespace

TRequestInterceptor::TRequestInterceptor(std::function<TRequestContext()> context,
                                         std::function<void()> loggedOut, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent),
      FContext(std::move(context)),
      FLoggedOut(std::move(loggedOut)) {}

// Takes the first case that fits: a redirected request returns at once, so the log-out watch does
// not see it.
void TRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    if (url.scheme() == QLatin1String("http") && url.host() == QLatin1String("desktop-media")) {
        QUrl target;
        target.setScheme(QString::fromLatin1(DesktopMediaScheme));
        target.setPath(url.path());
        target.setQuery(url.query());
        info.redirect(target);
        return;
    }
    const TRequestContext context = FContext();
    const QString address = QString::fromUtf8(url.toEncoded());
    if (const std::optional<QUrl> local = LocalResourceRewrite(
            address, KindOf(info.resourceType()), context.UseHttps, context.LocalCopies)) {
        info.redirect(*local);
        return;
    }
    // Requests from outside the application's origins end here, so another site's traffic cannot
    // set off the log-out watch.
    if (!IsApplicationRequest(
            info.initiator(), info.firstPartyUrl(),
            info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame,
            context.AppOrigins)) {
        return;
    }
    const std::optional<TLogoutWatch> watch =
        WatchSilentLogout(address, context.RootUrl, context.LoginState,
                          QString::fromUtf8(info.firstPartyUrl().toEncoded()));
    // A result brings a log line; LoggedOut is a separate flag, so a line can be written without
    // the callback running.
    if (watch) {
        LogThread->Log(QStringLiteral("EVENT"), watch->LogLine);
        if (watch->LoggedOut && FLoggedOut) {
            FLoggedOut();
        }
    }
}

TDesktopMediaScheme::TDesktopMediaScheme(std::function<QUrl()> appRoot, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), FAppRoot(std::move(appRoot)) {}

void TDesktopMediaScheme::requestStarted(QWebEngineUrlRequestJob* job) {
    const QString url = QString::fromUtf8(job->requestUrl().toEncoded());
    if (!IsOwnAppOrigin(job->initiator(), FAppRoot())) {
        LogThread->Log(QStringLiteral("EVENT"),
                       QStringLiteral("Scheme desktop-media refused for origin \"%1\": %2")
                           .arg(job->initiator().toString(), url));
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const TDesktopMediaRequest request = ParseDesktopMediaUrl(url);
    const QString path = TScreenShareUtil::PreviewPath(request.Kind, request.Id);
    // GetPreview must run before the existence test: for a listed source it deletes the old
    // picture and grabs a new one, so the file found here is the one just written. An unlisted
    // source fails even when an older picture is still on disk.
    if (!ScreenShareUtil().GetPreview(request.Kind, request.Id) || !QFileInfo::exists(path)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    ReplyWithFile(job, path, QByteArrayLiteral("application/octet-stream"));
}

TFileScheme::TFileScheme(TLocalSchemeAccessSource access, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), FAccess(std::move(access)) {}

void TFileScheme::requestStarted(QWebEngineUrlRequestJob* job) {
    const std::optional<QString> path = PermittedFile(job, QStringLiteral("local"), FAccess());
    if (!path) {
        // A foreign origin, an unusable address and a file outside the allowed places get the same
        // answer, so the page cannot tell them apart.
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    ReplyWithFile(job, *path);
}

// The suffix is compared in lower case, so PHOTO.PNG counts, while photo.jpeg is not in the list
// and is streamed from disk. A file of exactly MaxEntryBytes still fits.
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
    // splice moves the node to the front without copying it, and list iterators stay valid, so
    // FIndex needs no update.
    FEntries.splice(FEntries.begin(), FEntries, *found);
    return FEntries.front().second;
}

// A known path is left as it is, which keeps one list node for each index entry and FTotal equal
// to the sum of the stored sizes.
void TFileResourceCache::Add(const QString& path, const QByteArray& content) {
    if (FIndex.contains(path) || !Cacheable(path, content.size())) {
        return;
    }
    FEntries.emplace_front(path, content);
    FIndex.insert(path, FEntries.begin());
    FTotal += content.size();
    // Drops entries from the back, the least recently used end. The new entry sits at the front
    // and is at most 1 MiB against a total of 32 MiB, so it survives and the list cannot run
    // empty. The index entry goes before pop_back because its key is read from that node.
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
    // Never a single chosen file: "localres" stays inside the resource folders.
    TLocalSchemeAccess access = FAccess();
    access.Files.clear();
    const std::optional<QString> path = PermittedFile(job, QStringLiteral("localres"), access);
    if (!path) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (const std::optional<QByteArray> cached = FCache.Find(*path)) {
        ReplyWithBytes(job, *path, *cached);
        return;
    }
    QFile file(*path);
    // size() works on the unopened file, so a large file goes to the streaming reply without being
    // read into memory.
    if (!TFileResourceCache::Cacheable(*path, file.size())) {
        ReplyWithFile(job, *path);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QByteArray content = file.readAll();
    // Add tests the length really read, so a file that grew past the limit since the size test is
    // still answered but not cached.
    FCache.Add(*path, content);
    ReplyWithBytes(job, *path, content);
}

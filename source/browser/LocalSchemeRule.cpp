/*
 * Resolves local addresses to files and decides who may have them and under which type.
 * LocalUrlToPath only turns text into a path; it does not touch the disk or limit where the path
 * leads. FileUnderRoots and ChosenFile add that limit by comparing canonical paths, so a path must
 * pass one of them before its file is served.
 */
#include "LocalSchemeRule.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

std::optional<QString> LocalUrlToPath(const QString& encodedUrl, const QString& scheme) {
    const QString prefix = scheme + QStringLiteral(":///");
    if (!encodedUrl.startsWith(prefix, Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    QString rest = encodedUrl.mid(prefix.size());
    // Both marks are cut in turn, so their order in the address does not matter: "a.png#x?y"
    // becomes "a.png#x" and then "a.png".
    for (const QChar end : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype cut = rest.indexOf(end);
        if (cut >= 0) {
            rest.truncate(cut);
        }
    }
    const QString decoded = QUrl::fromPercentEncoding(rest.toUtf8());
    // A null character is refused because system calls end a path there, so the name checked and
    // the name opened could differ.
    if (decoded.isEmpty() || decoded.contains(QChar(0))) {
        return std::nullopt;
    }
    return QDir::cleanPath(QLatin1Char('/') + decoded);
}

bool IsAppOrigin(const QUrl& initiator, const QUrl& appRoot) {
    if (!initiator.isValid() || !appRoot.isValid() || appRoot.host().isEmpty()) {
        return false;
    }
    const auto defaultPort = [](const QUrl& url) {
        return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    };
    return initiator.scheme().compare(appRoot.scheme(), Qt::CaseInsensitive) == 0 &&
           initiator.host().compare(appRoot.host(), Qt::CaseInsensitive) == 0 &&
           defaultPort(initiator) == defaultPort(appRoot);
}

std::optional<QString> FileUnderRoots(const QString& path, const QStringList& roots) {
    const QFileInfo file(path);
    if (!file.isFile()) {
        return std::nullopt;
    }
    const QString canonical = file.canonicalFilePath();
    for (const QString& root : roots) {
        const QString canonicalRoot =
            root.isEmpty() ? QString() : QFileInfo(root).canonicalFilePath();
        // The added "/" makes the match end at a folder boundary: root "/data/img" accepts
        // "/data/img/a.png" but not "/data/img2/a.png". A root that is empty or does not exist has
        // no canonical path and is skipped, since it would otherwise match from "/".
        if (!canonicalRoot.isEmpty() && canonical.startsWith(canonicalRoot + QLatin1Char('/'))) {
            return canonical;
        }
    }
    return std::nullopt;
}

std::optional<QString> ChosenFile(const QString& path, const QStringList& files) {
    const QFileInfo file(path);
    if (!file.isFile()) {
        return std::nullopt;
    }
    const QString canonical = file.canonicalFilePath();
    for (const QString& chosen : files) {
        // canonical is not empty here because the file exists, so a chosen entry that has since
        // vanished, whose canonical path is empty, cannot match.
        if (QFileInfo(chosen).canonicalFilePath() == canonical) {
            return canonical;
        }
    }
    return std::nullopt;
}

QString LocalFileMimeType(const QString& path) {
    static const QList<std::pair<QString, QString>> fixed{
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("css"), QStringLiteral("text/css")},
        {QStringLiteral("js"), QStringLiteral("text/javascript")},
    };
    const QString extension = QFileInfo(path).suffix().toLower();
    for (const auto& [known, mime] : fixed) {
        if (extension == known) {
            return mime;
        }
    }
    // The type comes from the name alone; the content is not read. inherits() also catches derived
    // types, so an XML-based format without an entry of its own in the list below still becomes
    // plain text.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    for (const char* document : {"text/html", "application/xml", "text/xml", "image/svg+xml"}) {
        if (type.inherits(QString::fromLatin1(document))) {
            return QStringLiteral("text/plain");
        }
    }
    return type.isValid() && !type.isDefault() ? type.name()
                                               : QStringLiteral("application/octet-stream");
}

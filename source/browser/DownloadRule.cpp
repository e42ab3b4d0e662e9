/*
 * Holds the download rules as functions without state: they clean the name, confine the path, read
 * the server's markers, find the file id and build the script call. The file root passed in
 * decides which addresses count as the file server's, and several of the other answers depend on
 * that.
 */
#include "DownloadRule.h"

#include "JsString.h"
#include "uBridgeScript.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString SafeDownloadName(const QString& suggested) {
    // Both kinds of slash count. With neither present the result is -1, and mid(0) below keeps the
    // whole text.
    const qsizetype lastSeparator =
        std::max(suggested.lastIndexOf(QLatin1Char('/')), suggested.lastIndexOf(QLatin1Char('\\')));
    QString name;
    // By code points: a format character beyond U+FFFF (a tag character) is two UTF-16 units,
    // neither of which is a format character on its own.
    for (const char32_t c : suggested.mid(lastSeparator + 1).toUcs4()) {
        // The range test comes before the cast to 16 bits, which would otherwise turn U+1003C into
        // 0x3C, the "<" sign.
        const bool reserved = c < 0x80 && QStringLiteral("<>:\"|?*").contains(QChar(char16_t(c)));
        // Format characters (bidirectional overrides, zero-width marks) would make a name
        // display other than it is, so they go with the control characters.
        const QChar::Category category = QChar::category(c);
        if (!reserved && category != QChar::Other_Control && category != QChar::Other_Format &&
            c != QChar::LineSeparator && c != QChar::ParagraphSeparator) {
            name += QString::fromUcs4(&c, 1);
        }
    }
    // Blanks and dots are taken in one loop because they may alternate: " . report.pdf. " ends as
    // "report.pdf" after both loops.
    while (!name.isEmpty() && (name.front().isSpace() || name.front() == QLatin1Char('.'))) {
        name.remove(0, 1);
    }
    while (!name.isEmpty() && (name.back().isSpace() || name.back() == QLatin1Char('.'))) {
        name.chop(1);
    }
    return name.isEmpty() ? QStringLiteral("download") : name;
}

std::optional<QString> DownloadPathIn(const QString& folder, const QString& name) {
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir() || name.isEmpty()) {
        return std::nullopt;
    }
    // The canonical form resolves links and "..", so the comparison below works on the folder's
    // real path.
    const QString canonicalFolder = folderInfo.canonicalFilePath();
    const QString path = QDir(canonicalFolder).filePath(name);
    // For the folder "/data/in" the name "../x" cleans to "/data/x", whose parent "/data" differs,
    // so it is refused. A name with a subfolder fails the same way.
    if (QFileInfo(QDir::cleanPath(path)).absolutePath() != canonicalFolder) {
        return std::nullopt;
    }
    return QDir::cleanPath(path);
}

bool IsFileServerAddress(const QString& url, const QString& fileRoot) {
    // The same server first: "https://files.x.com.evil.net" begins with "https://files.x.com".
    const QString origin = BridgeOriginOf(QUrl(fileRoot));
    // An empty origin is refused, since two addresses that both lack one would compare equal.
    return !origin.isEmpty() && BridgeOriginOf(QUrl(url)) == origin && url.startsWith(fileRoot);
}

bool SavesInlineWithoutAsking(const QString& url, const QString& fileRoot,
                              const TDownloadMarkers& markers) {
    const QString origin = BridgeOriginOf(QUrl(fileRoot));
    // Only the origin is compared, not the path below the file root, so this test is wider than
    // IsFileServerAddress.
    return markers.Inline && !origin.isEmpty() && BridgeOriginOf(QUrl(url)) == origin;
}

TDownloadMarkers DownloadMarkers(const QString& url, const QString& fileRoot,
                                 const QString& contentDisposition) {
    TDownloadMarkers markers;
    // For a file server address the header alone decides; the marker in the address is read only
    // for other ones.
    markers.Inline = contentDisposition.contains(QLatin1String("inline;")) ||
                     (!IsFileServerAddress(url, fileRoot) &&
                      url.contains(QLatin1String("&ContentDisposition=inline")));
    markers.Multi = contentDisposition.contains(QLatin1String("multi;"));
    return markers;
}

QString DownloadFileId(const QString& url, const QString& fileRoot, bool inlineOrMulti) {
    if (IsFileServerAddress(url, fileRoot)) {
        const QStringList fields = url.split(QLatin1Char('/'));
        if (fields.size() < 3) {
            return {};
        }
        // The size test above keeps the index valid. An address ending in "/17/x/a.pdf" gives "x"
        // for a plain download and "17" for an inline or multi one.
        return fields.at(fields.size() - (inlineOrMulti ? 3 : 2));
    }
    // Stays -1 when no separator occurs, and then the whole address is the id.
    // "get?id=42&name=a.txt" is cut after its last "=" and gives "a.txt".
    qsizetype last = -1;
    for (const QChar separator :
         {QLatin1Char('&'), QLatin1Char('/'), QLatin1Char('='), QLatin1Char('\\')}) {
        last = std::max(last, url.lastIndexOf(separator));
    }
    return url.mid(last + 1);
}

QString DownloadUpdatedScript(const TDownloadReport& report) {
    // The page receives these values by position, so their order must match its handler.
    const QStringList arguments{
        JsString(report.WindowName),
        QString::number(report.Id),
        JsString(report.FileId),
        JsString(report.FullPath),
        JsBool(report.Inline),
        JsBool(report.Multi),
        JsBool(report.Valid),
        JsBool(report.InProgress),
        JsBool(report.Complete),
        JsBool(report.Cancelled),
        QString::number(report.Speed),
        QString::number(report.Percent),
        QString::number(report.TotalBytes),
        QString::number(report.ReceivedBytes),
    };
    return QStringLiteral("window.onDownloadUpdated(%1);").arg(arguments.join(QLatin1Char(',')));
}

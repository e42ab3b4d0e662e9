/*
 * Takes the downloads a browser profile announces, picks a target for each and reports progress to
 * the page by script. OnDownloadRequested settles markers, window, folder and path before it
 * accepts; from then on the engine's byte and state signals lead to OnDownloadUpdated, which keeps
 * the item list and sends the reports. FSession ties these signals to one log-in:
 * CancelPendingDownloads raises it, and an update that carries an older number is dropped.
 */
#include "DownloadHost.h"

#include "PopupKinds.h"
#include "WebPage.h"
#include "uCommon_files.h"
#include "uCommon_folders.h"
#include "uGlobal.h"
#include "uProductInfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <exception>
#include <memory>

namespace {

// The page's window that hears about a download; empty when the download is not continued.
QString DownloadWindowName(QWebEngineDownloadRequest* download) {
    const auto* page = qobject_cast<const WebPage*>(download->page());
    if (!page) {
        return {};
    }
    // The main page and the main-bottom popup share one window name, so the downloads of both are
    // reported as the main window's.
    if (page->role() == TBrowserRole::Main ||
        (page->role() == TBrowserRole::Popup && page->popupKind() == popup_kind::MainBottom)) {
        return QStringLiteral("app-main:0");
    }
    if (page->role() == TBrowserRole::Popup && page->popupKind() != popup_kind::None) {
        return page->directName();
    }
    return {};
}

QString BoolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

}  // namespace

TDownloadHost::TDownloadHost(TRunScript runScript, TAskSavePath askSavePath, QObject* parent)
    : QObject(parent), FRunScript(std::move(runScript)), FAskSavePath(std::move(askSavePath)) {}

void TDownloadHost::SetMultiDownloadFolder(const QString& windowName, const QString& folder) {
    if (folder.isEmpty()) {
        FMultiDownloadFolders.remove(windowName);
    } else {
        FMultiDownloadFolders.insert(windowName, folder);
    }
}

QString TDownloadHost::DirectFolder(const QString& windowName, bool multi) const {
    // A folder set for the window counts only while direct download is off. If it no longer exists
    // on disk, the received-file folder is used instead.
    if (multi && !MyInfo.IsDirectFileDownload) {
        const QString folder = FMultiDownloadFolders.value(windowName);
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            return folder;
        }
    }
    return MyInfo.ReceivedFileFolder;
}

void TDownloadHost::CancelPendingDownloads() {
    // Raised before the cancels run: a state signal they cause then finds an older session and
    // disconnects without a report.
    ++FSession;
    for (const TDownloadItemList::TCancel& cancel : FItems.TakeRunningCancels()) {
        // A cancel that throws is logged, and the remaining ones still run.
        try {
            cancel();
        } catch (const std::exception& error) {
            LogThread->Log(QStringLiteral("EVENT"),
                           QStringLiteral("TMain TimerLogoutTimer download cancel Error: ") +
                               QString::fromUtf8(error.what()));
        }
    }
}

void TDownloadHost::Attach(QWebEngineProfile* profile) {
    FHeaderProbe.Attach(profile);
    connect(profile, &QWebEngineProfile::downloadRequested, this,
            &TDownloadHost::OnDownloadRequested);
}

void TDownloadHost::OnDownloadRequested(QWebEngineDownloadRequest* download) {
    const QString url = download->url().toString();
    // Only the product's file server marks its downloads; it alone is asked for the header.
    const TDownloadMarkers markers =
        DownloadMarkers(url, ProductUrlInfo.FileRoot,
                        IsFileServerAddress(url, ProductUrlInfo.FileRoot)
                            ? FHeaderProbe.ContentDisposition(download->url())
                            : QString());
    const QString name = SafeDownloadName(download->suggestedFileName());
    const QString fileId =
        DownloadFileId(url, ProductUrlInfo.FileRoot, markers.Inline || markers.Multi);
    // DownloadPathIn refuses a folder that does not exist, so the default one is made first.
    TCommonClass::ForceDirectoriesSafe(MyInfo.ReceivedFileFolder);
    LogThread->Log(QStringLiteral("EVENT"),
                   QStringLiteral("BeforeDownload: %1 - %2 - %3 - %4 - %5 - %6")
                       .arg(download->id())
                       .arg(BoolText(MyInfo.IsDirectFileDownload), fileId, name,
                            BoolText(markers.Inline), BoolText(markers.Multi)));
    const QString windowName = DownloadWindowName(download);
    if (windowName.isEmpty()) {
        download->cancel();
        return;
    }
    const bool savesInline = SavesInlineWithoutAsking(url, ProductUrlInfo.FileRoot, markers);
    const bool direct = savesInline || markers.Multi || MyInfo.IsDirectFileDownload;
    // A download that asks proposes the last used folder; that one is empty at the start and may
    // have been removed since, and then the received-file folder serves.
    const QString folder = direct ? DirectFolder(windowName, markers.Multi)
                           : QFileInfo(FLastSaveFolder).isDir() ? FLastSaveFolder
                                                                : MyInfo.ReceivedFileFolder;
    const std::optional<QString> path = DownloadPathIn(folder, name);
    if (!path) {
        download->cancel();
        return;
    }
    QString target = TCommonClass::GetUniqueFileName(*path);
    // A direct download still asks when its name is taken, unless it is saved inline. With "a.pdf"
    // already in the folder, a multi file brings up the dialog, while an inline one goes to target
    // unasked.
    if (!direct || (!savesInline && QFileInfo::exists(*path))) {
        target = FAskSavePath ? FAskSavePath(target).trimmed() : QString();
    }
    // Empty means that the user cancelled or that no dialog function was given. The page is told
    // here because no update is connected yet; the report keeps Valid false and its numbers at -1.
    if (target.isEmpty()) {
        TDownloadReport cancelled{windowName, download->id(), fileId,
                                  {},         markers.Inline, markers.Multi};
        FRunScript(DownloadUpdatedScript(cancelled));
        download->cancel();
        return;
    }
    const QFileInfo targetInfo(target);
    FLastSaveFolder = targetInfo.absolutePath();
    // The engine takes a directory and a file name only before accept.
    download->setDownloadDirectory(targetInfo.absolutePath());
    download->setDownloadFileName(targetInfo.fileName());
    // Shared, because the lambda is copied into both connections and the copies must measure from
    // the same start.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    const auto update = [this, download, windowName, markers, started, session = FSession] {
        if (session != FSession) {
            download->disconnect(this);
            return;
        }
        OnDownloadUpdated(download, windowName, markers, started->elapsed());
    };
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this, update);
    connect(download, &QWebEngineDownloadRequest::stateChanged, this, update);
    download->accept();
    // Run once by hand, so that the list entry and the first report do not depend on a byte or
    // state signal.
    update();
}

void TDownloadHost::OnDownloadUpdated(QWebEngineDownloadRequest* download,
                                      const QString& windowName, TDownloadMarkers markers,
                                      qint64 elapsedMs) {
    using State = QWebEngineDownloadRequest::DownloadState;
    const QString url = download->url().toString();
    TDownloadReport report;
    report.WindowName = windowName;
    report.Id = download->id();
    report.Inline = markers.Inline;
    report.Multi = markers.Multi;
    report.FileId = DownloadFileId(url, ProductUrlInfo.FileRoot, markers.Inline || markers.Multi);
    report.FullPath = QFileInfo(QDir(download->downloadDirectory()), download->downloadFileName())
                          .absoluteFilePath();
    report.Complete = download->state() == State::DownloadCompleted;
    // An interrupted download counts as cancelled and so ends its list entry the same way.
    report.Cancelled = download->state() == State::DownloadCancelled ||
                       download->state() == State::DownloadInterrupted;
    report.InProgress = download->state() == State::DownloadInProgress;
    report.Valid = !report.Cancelled;
    report.TotalBytes = download->totalBytes();
    report.ReceivedBytes = download->receivedBytes();
    // 512 of 2048 bytes give 51200 / 2048 = 25. An unknown or zero total gives -1, which also
    // avoids a division by zero.
    report.Percent = report.TotalBytes > 0
                         ? static_cast<int>(report.ReceivedBytes * 100 / report.TotalBytes)
                         : -1;
    // The average since the start in bytes per second: 3000 bytes after 1500 ms give 2000.
    report.Speed = elapsedMs > 0 ? report.ReceivedBytes * 1000 / elapsedMs : -1;
    // The numbers go in first and all texts in one call, so a "%1" inside a path is not taken for
    // a placeholder.
    const QString logLine =
        QStringLiteral("%1 - %2 - %3 - %4 - %5 - %6 - %7 - %8 - %9")
            .arg(report.Id)
            .arg(report.Percent)
            .arg(BoolText(report.InProgress), BoolText(report.Complete), BoolText(report.Cancelled),
                 report.FileId, report.FullPath, BoolText(report.Inline), BoolText(report.Multi));
    if (report.Complete || report.Cancelled) {
        // Only a repeated end stops here. A download cancelled through the list has a closed entry
        // and gives -1, so its end still reaches the page.
        if (FItems.CheckAndDeleteDownloadItemCallback(report.Id) == -2) {
            return;
        }
        LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("DownloadUpdated End: ") + logLine);
        // The engine may still signal after the end; the page hears of the end once.
        download->disconnect(this);
    } else if (!FItems.CheckAndAddDownloadItemCallback(report.Id, [guarded = QPointer(download)] {
                   // The list may keep this cancel longer than the engine keeps the request; the
                   // guarded pointer is null by then and nothing happens.
                   if (guarded) {
                       guarded->cancel();
                   }
               })) {
        // Reached when the id had no running entry; later progress only replaces the stored cancel
        // and logs nothing.
        LogThread->Log(QStringLiteral("EVENT"),
                       QStringLiteral("DownloadUpdated Start: ") + logLine);
    }
    // The file id is empty, for example, for an address outside the file server that ends in "/";
    // such an update is not sent.
    if (!report.FileId.isEmpty() && !report.FullPath.isEmpty()) {
        FRunScript(DownloadUpdatedScript(report));
    }
}

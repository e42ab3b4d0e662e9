#pragma once
// Browser downloads: where each goes (directly into the received-file folder or through the
// save dialog), progress to the page through its onDownloadUpdated call, cancel from the page.

#include "DownloadHeaderProbe.h"
#include "DownloadItemList.h"
#include "DownloadRule.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QWebEngineDownloadRequest;
class QWebEngineProfile;

class TDownloadHost : public QObject {
    Q_OBJECT
public:
    // runScript runs a script in the main browser's main frame.
    using TRunScript = std::function<void(const QString& script)>;
    // Asks the user for the target path, proposed given; empty when cancelled.
    using TAskSavePath = std::function<QString(const QString& proposed)>;

    TDownloadHost(TRunScript runScript, TAskSavePath askSavePath, QObject* parent = nullptr);

    void Attach(QWebEngineProfile* profile);
    void OnDownloadRequested(QWebEngineDownloadRequest* download);
    TDownloadItemList& Items() { return FItems; }

    // The folder of the last download or save target; empty at the start.
    const QString& LastSaveFolder() const { return FLastSaveFolder; }
    // Save dialogs outside the downloads share the folder.
    void SetLastSaveFolder(const QString& folder) { FLastSaveFolder = folder; }
    // The target folder of the multi-file download the page of windowName runs; empty ends it.
    void SetMultiDownloadFolder(const QString& windowName, const QString& folder);
    // Log-out: every running download is cancelled, and nothing of the session's downloads
    // reaches a page any more.
    void CancelPendingDownloads();

private:
    void OnDownloadUpdated(QWebEngineDownloadRequest* download, const QString& windowName,
                           TDownloadMarkers markers, qint64 elapsedMs);
    QString DirectFolder(const QString& windowName, bool multi) const;

    TRunScript FRunScript;
    TAskSavePath FAskSavePath;
    TDownloadItemList FItems;
    QString FLastSaveFolder;
    QHash<QString, QString> FMultiDownloadFolders;  // by window name
    TDownloadHeaderProbe FHeaderProbe;
    unsigned FSession = 0;  // raised at every log-out
};

#pragma once
// Browser downloads: where each goes (directly into the received-file folder or through the
// save dialog), progress to the page through its onDownloadUpdated call, cancel from the page.

#include "DownloadItemList.h"
#include "DownloadRule.h"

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

private:
    void OnDownloadUpdated(QWebEngineDownloadRequest* download, const QString& windowName,
                           qint64 elapsedMs);

    TRunScript FRunScript;
    TAskSavePath FAskSavePath;
    TDownloadItemList FItems;
    QString FLastSaveFolder;
};

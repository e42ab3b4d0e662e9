#pragma once
// TFrmFileDownload: a small progress window that downloads a list of files one after another
// into given target files, checks that each file has the length the server announced, and
// reports through Finished whether every file arrived. It stands on top of the other windows
// and blocks them while it runs; a failure shows a box and leaves the window open until the
// user cancels.

#include <QFile>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;

class TFrmFileDownload : public QWidget {
    Q_OBJECT
public:
    using TShowBox = std::function<void(const QString& caption, const QString& text)>;

    // showBox: how a failure is told to the user; unset: the client controller's box.
    explicit TFrmFileDownload(TShowBox showBox = {});
    ~TFrmFileDownload() override;

    // Appends a file unless the address is empty; the number of files, 0 while running.
    int AddFile(const QString& address, const QString& targetPath);
    void StartDownload();
    bool IsRunning() const { return FRunning; }

    QLabel* LblCaption;
    QLabel* LblRunning;
    QLabel* LblFile;
    QLabel* LblCurrent;
    QLabel* LblBtnClose;
    QProgressBar* GagWork;

signals:
    // Once, when the window closes: ok when every file was downloaded.
    void Finished(bool ok);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void TimerStartTimer();
    void TimerRunningTimer();
    void TimerEncryptDoneTimer();
    void OnMetaData();
    void OnData();
    void OnRequestDone();
    void FailWith(const QString& text, const QString& logLine);
    void Log(const QString& line) const;

    TShowBox FShowBox;
    QStringList FUrls, FTargets;
    int FCurrentIndex = 0;
    bool FRunning = false;
    bool FClosing = false;
    bool FStartRequested = false;
    bool FOk = false;
    bool FFinishedSent = false;
    qint64 FReceived = 0;
    qint64 FContentLength = 0;
    QNetworkAccessManager* FManager;
    QPointer<QNetworkReply> FReply;
    std::unique_ptr<QFile> FTarget;
    QTimer TimerStart, TimerClose, TimerRunning, TimerGetDoneFile, TimerEncryptDone;
    int FRunningTag = 0;
    int FClientTag = 0;  // 1 while a response is being received
};

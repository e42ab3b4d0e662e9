/*
 * Downloads a queue of files one at a time and shows the progress. The caller adds files, calls
 * StartDownload and then shows the window; showEvent starts a chain of timers and network signals.
 * TimerStartTimer opens the target and sends the request, OnData writes the blocks, OnRequestDone
 * checks the result, and two short timers lead to the next file or to the end. FCurrentIndex
 * selects the address and target that all these steps share. A failure stops the chain but leaves
 * the window open; closeEvent ends every course and emits Finished.
 */
#include "uDownloadFileFrm.h"

#include "uCommon_folders.h"
#include "uCommon_text.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"
#include "uSkinScheme.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QWindow>

#include <cmath>

namespace {

QString Text(int id, const char* fallback) {
    return GetPluginLangStr(QString::number(id), QString::fromUtf8(fallback));
}

QString Caption() {
    return Text(1000, "제플로 메신저");
}

// Worked out afresh at each call, so the cancel button's hover colours follow a scheme changed
// while the window is open.
TSchemeColors Colors() {
    return SchemeColorsFrom(MyInfo.AppColorScheme.value_or(QStringList()), SkinDefaultColors());
}

void Paint(QWidget* widget, const QColor& background, const QColor& text = {}) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    // A default-made QColor is invalid, which leaves the widget's text colour as it was.
    if (text.isValid()) {
        palette.setColor(QPalette::WindowText, text);
    }
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

constexpr int ClientWidth = 303;
constexpr int ClientHeight = 119;

}  // namespace

TFrmFileDownload::TFrmFileDownload(TShowBox showBox)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FShowBox(std::move(showBox)),
      FManager(new QNetworkAccessManager(this)) {
    setObjectName(QStringLiteral("FrmFileDownload"));
    setWindowModality(Qt::ApplicationModal);
    // Connects directly, whatever proxy the application has set; the policy below refuses a
    // redirect from https to http.
    FManager->setProxy(QNetworkProxy::NoProxy);
    FManager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!FShowBox) {
        // Main is tested when a failure occurs, not now; without it the failure is only logged.
        FShowBox = [](const QString& caption, const QString& text) {
            if (Main) {
                Main->ThreadMessageBox(caption, text);
            }
        };
    }
    for (auto [timer, ms] : {std::pair{&TimerStart, 100},
                             {&TimerClose, 100},
                             {&TimerRunning, 100},
                             {&TimerGetDoneFile, 500},
                             {&TimerEncryptDone, 500}}) {
        timer->setInterval(ms);
    }
    // TimerRunning is left out because it has to repeat to move the activity mark. The others each
    // stand for one step and must not fire again by themselves.
    for (QTimer* timer : {&TimerStart, &TimerClose, &TimerGetDoneFile, &TimerEncryptDone}) {
        timer->setSingleShot(true);
    }
    connect(&TimerStart, &QTimer::timeout, this, &TFrmFileDownload::TimerStartTimer);
    connect(&TimerClose, &QTimer::timeout, this, [this] { close(); });
    connect(&TimerRunning, &QTimer::timeout, this, &TFrmFileDownload::TimerRunningTimer);
    // The two 500 ms timers run one after the other, so about a second passes between a checked
    // file and the next step.
    connect(&TimerGetDoneFile, &QTimer::timeout, this, [this] { TimerEncryptDone.start(); });
    connect(&TimerEncryptDone, &QTimer::timeout, this, &TFrmFileDownload::TimerEncryptDoneTimer);
    BuildControls();
    move(10, 10);
}

// abort emits finished, which can run OnRequestDone at once, so it is called here while the
// members still exist.
TFrmFileDownload::~TFrmFileDownload() {
    if (FReply) {
        FReply->abort();
    }
}

void TFrmFileDownload::BuildControls() {
    setFixedSize(ClientWidth, ClientHeight);
    setWindowTitle(Text(9100, "다운로드"));
    const TSchemeColors colors = Colors();
    // The 1-pixel border is the window's own background showing around the panels.
    Paint(this, colors[BorderOuterColor]);
    auto* body = new QWidget(this);
    body->setGeometry(1, 1, ClientWidth - 2, ClientHeight - 2);
    Paint(body, colors[FormBgColor]);
    auto* top = new QWidget(body);
    top->setGeometry(0, 0, ClientWidth - 2, 24);
    Paint(top, colors[CaptionBgColor], colors[CaptionTextColorActive]);
    LblCaption = new QLabel(Text(9101, "준비중"), top);
    LblCaption->setObjectName(QStringLiteral("LblCaption"));
    QFont bold = LblCaption->font();
    bold.setBold(true);
    LblCaption->setFont(bold);
    LblCaption->setGeometry(8, 0, 220, 24);
    LblRunning = new QLabel(top);
    LblRunning->setObjectName(QStringLiteral("LblRunning"));
    LblRunning->setGeometry(ClientWidth - 30, 0, 20, 24);
    LblFile = new QLabel(body);
    LblFile->setObjectName(QStringLiteral("LblFile"));
    LblFile->setGeometry(10, 32, ClientWidth - 22, 18);
    GagWork = new QProgressBar(body);
    GagWork->setObjectName(QStringLiteral("GagWork"));
    GagWork->setGeometry(10, 54, ClientWidth - 22, 16);
    GagWork->setTextVisible(false);
    GagWork->setRange(0, 100);
    GagWork->setValue(0);
    LblCurrent = new QLabel(Text(9102, "진행률") + QStringLiteral(" : "), body);
    LblCurrent->setObjectName(QStringLiteral("LblCurrent"));
    LblCurrent->setGeometry(10, 76, 180, 18);
    LblBtnClose = new QLabel(Text(3001, "취소"), body);
    LblBtnClose->setObjectName(QStringLiteral("LblBtnClose"));
    LblBtnClose->setAccessibleName(LblBtnClose->text());
    LblBtnClose->setAlignment(Qt::AlignCenter);
    LblBtnClose->setGeometry(ClientWidth - 72, 86, 60, 22);
    LblBtnClose->setCursor(Qt::PointingHandCursor);
    Paint(LblBtnClose, colors[ButtonBgColor], colors[ButtonTextColor]);
    // The children would get the mouse events themselves; the filter lets the window be dragged by
    // any of these and makes a label serve as the cancel button.
    for (QWidget* label : {static_cast<QWidget*>(LblCaption), static_cast<QWidget*>(LblRunning),
                           static_cast<QWidget*>(LblFile), static_cast<QWidget*>(LblCurrent),
                           static_cast<QWidget*>(LblBtnClose), body, top}) {
        label->installEventFilter(this);
    }
}

// The two lists grow together, so one index fits both. The list is closed while a download runs,
// which the 0 reports; an empty address adds nothing and returns the present count.
int TFrmFileDownload::AddFile(const QString& address, const QString& targetPath) {
    if (FRunning) {
        return 0;
    }
    if (!address.isEmpty()) {
        FUrls << address;
        FTargets << targetPath;
    }
    return FUrls.size();
}

// Only leaves a request that showEvent picks up, so it has to be called before the window is
// shown.
void TFrmFileDownload::StartDownload() {
    if (!FRunning) {
        FStartRequested = true;
    }
}

void TFrmFileDownload::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (FStartRequested && !FUrls.isEmpty()) {
        FStartRequested = false;
        // Each file takes 100 steps of the bar: three files give a range of 0 to 300.
        GagWork->setRange(0, 100 * FUrls.size());
        GagWork->setValue(0);
        FCurrentIndex = 0;
        TimerStart.start();
        return;
    }
    // Nothing to do: out of sight, and closed at once.
    setGeometry(-1000, y(), 0, height());
    // Closing waits for the timer so that it does not happen inside the show event. It emits
    // Finished with false, since FOk was not set.
    TimerClose.start();
}

void TFrmFileDownload::Log(const QString& line) const {
    if (LogThread) {
        LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("TFrmFileDownload ") + line);
    }
}

void TFrmFileDownload::TimerStartTimer() {
    if (FCurrentIndex >= FUrls.size()) {
        TimerClose.start();
        return;
    }
    const QString address = FUrls.at(FCurrentIndex);
    const QString target = FTargets.at(FCurrentIndex);
    const QString shown = TCommonClass::GetUrlLastPart(address);
    // The folder must exist before the file is opened, since QFile does not create missing
    // folders.
    TCommonClass::ForceDirectoriesSafe(QFileInfo(target).path());
    LblFile->setText(shown);
    LblFile->setToolTip(shown);
    TimerRunning.start();
    FTarget = std::make_unique<QFile>(target);
    // The target is opened, and an old file emptied, before the request is sent, so a path that
    // cannot be written fails without any network traffic.
    if (!FTarget->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // The text is fetched before the reset, which destroys the file object that holds it.
        const QString message = FTarget->errorString();
        FTarget.reset();
        FailWith(Text(9107, "다운로드 실패") + QStringLiteral(": ") + message,
                 QStringLiteral("FHttpCliDownloadeFiles Error : ") + target +
                     QStringLiteral(" - ") + address + QStringLiteral(" - ") + message);
        return;
    }
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Mozilla/4.0 (compatible; ICS)"));
    // Passes over cached copies, so the file comes from the server.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setMaximumRedirectsAllowed(5);
    // Gives up when nothing is transferred for 30 seconds; the reply then finishes with an error
    // and OnRequestDone reports it.
    request.setTransferTimeout(30000);
    FReply = FManager->get(request);
    connect(FReply, &QNetworkReply::metaDataChanged, this, &TFrmFileDownload::OnMetaData);
    connect(FReply, &QNetworkReply::readyRead, this, &TFrmFileDownload::OnData);
    connect(FReply, &QNetworkReply::finished, this, &TFrmFileDownload::OnRequestDone);
}

// Runs when the headers arrive and sets the byte counts back for this file, so that the sum of an
// earlier file does not enter the length check.
void TFrmFileDownload::OnMetaData() {
    LblCaption->setText(Text(9100, "다운로드") +
                        QStringLiteral(" (%1/%2)").arg(FCurrentIndex + 1).arg(FUrls.size()));
    FClientTag = 1;
    FReceived = 0;
    FContentLength = 0;
    const QByteArray length = FReply->rawHeader("Content-Length").trimmed();
    bool ok = false;
    const qint64 value = length.toLongLong(&ok);
    // A missing, unreadable or non-positive length becomes 0. The progress then stays at 0
    // percent, and OnRequestDone rejects the file, because its size has to equal a positive
    // length.
    FContentLength = ok && value > 0 ? value : 0;
    Log(QStringLiteral("HttpCliDownloadFilesDocBegin : ") + FTargets.at(FCurrentIndex) +
        QStringLiteral(" : ") + FUrls.at(FCurrentIndex) + QStringLiteral(" : ") +
        QString::number(FContentLength));
}

void TFrmFileDownload::OnData() {
    if (FClosing || !FReply || !FTarget) {
        return;
    }
    const QByteArray block = FReply->readAll();
    FRunning = true;
    FReceived += block.size();
    // More than the server announced is a failure already; nothing beyond it reaches the disk.
    if (FContentLength > 0 && FReceived > FContentLength) {
        // The count already includes the surplus block, so OnRequestDone recognises the overflow.
        // It may run inside this abort, hence the return right after it.
        FReply->abort();
        return;
    }
    FTarget->write(block);
    // With 500 of 2000 bytes of the second file the label shows 25% and the bar stands at 25 + 100
    // * 1 = 125.
    const int percent =
        FContentLength > 0 ? int(std::lround(double(FReceived) / double(FContentLength) * 100)) : 0;
    GagWork->setValue(percent + 100 * FCurrentIndex);
    LblCurrent->setText(Text(9102, "진행률") + QStringLiteral(" : %1%").arg(percent));
    LblCurrent->repaint();
}

void TFrmFileDownload::OnRequestDone() {
    // An empty FReply means this request was already dealt with.
    if (!FReply) {
        return;
    }
    QNetworkReply* reply = FReply;
    FReply = nullptr;
    // The reply is the sender of the signal being handled, so it is deleted later, from the event
    // loop.
    reply->deleteLater();
    if (reply->bytesAvailable() > 0) {
        // OnData reads through FReply, so the reply is put back just long enough to fetch the last
        // bytes.
        FReply = reply;
        OnData();
        FReply = nullptr;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QNetworkReply::NetworkError error = reply->error();
    const QString target = FTargets.at(FCurrentIndex);
    const QString address = FUrls.at(FCurrentIndex);
    // The addresses: the one asked for and the one the redirects ended at.
    Log(QStringLiteral("HttpCliDownloadFilesRequestDone : %1 : GET : %2 : %3 : %4 : ")
            .arg(FClientTag)
            .arg(int(error))
            .arg(FClosing ? QStringLiteral("Aborting") : QStringLiteral("Ready"))
            .arg(status) +
        reason + QStringLiteral(" : ") + address + QStringLiteral(" : ") + reply->url().toString() +
        QStringLiteral(" : %1 : %2").arg(FReceived).arg(FContentLength));
    FClientTag = 0;
    // Closes the file and flushes its buffer; the size check below reads the size from the disk
    // and would otherwise miss buffered bytes.
    FTarget.reset();
    // After a close the end of the request is expected, so neither a box nor a next step follows.
    if (FClosing) {
        return;
    }
    // An overflow was cut off by abort, which leaves an error on the reply. It is kept out of the
    // #1 case so that it is reported as a wrong length, #3.
    const bool overflow = FContentLength > 0 && FReceived > FContentLength;
    const QString failed = Text(9107, "다운로드 실패");
    // Tested before the network error, because Qt also sets an error for such statuses: a 404 is
    // thus shown as #2 with its status and reason.
    if (status >= 400) {
        FailWith(failed + QStringLiteral(" : #2 : %1 : ").arg(status) + reason,
                 QStringLiteral("HttpCliDownloadFilesRequestDone Error #2 : ") + target +
                     QStringLiteral(" : ") + address + QStringLiteral(" : %1 : ").arg(status) +
                     reason);
        return;
    }
    if (error != QNetworkReply::NoError && !overflow) {
        FailWith(failed + QStringLiteral(" : #1 : %1").arg(int(error)),
                 QStringLiteral("HttpCliDownloadFilesRequestDone Error #1 : ") + target +
                     QStringLiteral(" : ") + address + QStringLiteral(" : %1").arg(int(error)));
        return;
    }
    const qint64 size = QFileInfo(target).size();
    // The file must be non-empty and exactly as long as announced: 1999 bytes on disk for an
    // announced 2000 fail.
    if (overflow || size <= 0 || size != FContentLength) {
        FailWith(failed + QStringLiteral(" : #3"),
                 QStringLiteral("HttpCliDownloadFilesRequestDone Error #2 : ") + target +
                     QStringLiteral(" : ") + address);
        return;
    }
    TimerGetDoneFile.start();
}

// Ends the chain by starting no further timer. The window stays open with FOk false, so when the
// user closes it Finished reports failure.
void TFrmFileDownload::FailWith(const QString& text, const QString& logLine) {
    Log(logLine);
    FRunning = false;
    TimerRunning.stop();
    LblRunning->clear();
    FShowBox(Caption(), text);
}

// Moves to the next file. With two files, index 0 becomes 1 and the download goes on; then 1
// becomes 2, which equals the count and ends it.
void TFrmFileDownload::TimerEncryptDoneTimer() {
    ++FCurrentIndex;
    if (FCurrentIndex < FUrls.size()) {
        TimerStart.start();
        return;
    }
    FRunning = false;
    TimerRunning.stop();
    LblRunning->clear();
    LblCaption->setText(Text(9106, "다운로드 완료"));
    // Must be set before close, because closeEvent passes it on in Finished.
    FOk = true;
    close();
}

void TFrmFileDownload::TimerRunningTimer() {
    if (!FRunning) {
        TimerRunning.stop();
        LblRunning->clear();
        return;
    }
    // The marks take turns every 100 ms: a horizontal bar, a vertical bar, nothing, then from the
    // start again.
    static const QString marks[] = {QStringLiteral("━"), QStringLiteral("┃"), QString()};
    LblRunning->setText(marks[FRunningTag]);
    FRunningTag = (FRunningTag + 1) % 3;
}

void TFrmFileDownload::closeEvent(QCloseEvent* event) {
    // Set before the abort, so that the OnRequestDone it sets off only cleans up and shows no
    // failure box.
    FClosing = true;
    hide();
    if (FReply) {
        FReply->abort();
    }
    FTarget.reset();
    QWidget::closeEvent(event);
    // A window can receive more than one close event; the flag keeps the signal to one.
    if (!FFinishedSent) {
        FFinishedSent = true;
        emit Finished(FOk);
    }
}

void TFrmFileDownload::mousePressEvent(QMouseEvent* event) {
    // Without a frame there is no title bar to drag, so the window system is asked to move the
    // window. That needs the native window, which does not exist before the first show.
    if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
    }
}

bool TFrmFileDownload::eventFilter(QObject* watched, QEvent* event) {
    // Gives the cancel label what a button would have: another text colour under the mouse, and
    // closing on release. Its other events go on to the label.
    if (watched == LblBtnClose) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            const TSchemeColors colors = Colors();
            Paint(LblBtnClose, colors[ButtonBgColor],
                  event->type() == QEvent::Enter ? colors[ButtonTextColorOver]
                                                 : colors[ButtonTextColor]);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            close();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        mousePressEvent(static_cast<QMouseEvent*>(event));
        return true;
    }
    return false;
}

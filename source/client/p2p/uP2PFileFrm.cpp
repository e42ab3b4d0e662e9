/*
 * Common window for sending and receiving files: it builds the controls, follows a job and ends it
 * when closed. Job events pass through a small forwarding object to the OnNotify methods. These
 * store the figures in FProgress, and a timer paints them, so fast events don't redraw the window
 * each time. FEnded and FSuccess record the outcome and keep late events from overwriting it. Bind
 * has to come before ResetProgressView, which takes the file count and total size from the bound
 * job.
 */
#include "uP2PFileFrm.h"

#include "WebPage.h"
#include "uCommon_text.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uP2PFileTexts.h"
#include "uPageCallbacks.h"
#include "uPlugin_lang.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

QString P2PLang(int id, const char* text) {
    return GetPluginLangStr(QString::number(id), QString::fromUtf8(text));
}

namespace {

// Reports to a window while it lives; a closed window's job reports into nothing.
class TP2PFileFormEvents final : public IP2PFileWorkEvents {
public:
    // The job holds this object through a shared pointer and may outlast the window, so the window
    // is never kept alive from here.
    explicit TP2PFileFormEvents(TFrmP2PFileForm* form) : FForm(form) {}
    void OnWork(const TP2PFileWorkPtr&, std::int64_t bytes, std::int64_t speed) override {
        if (FForm)
            FForm->OnNotifyWorkEvent(bytes, speed);
    }
    void OnWorkBegin(const TP2PFileWorkPtr&, std::int64_t length, std::int64_t index) override {
        if (FForm)
            FForm->OnNotifyWorkBeginEvent(length, index);
    }
    void OnWorkEnd(const TP2PFileWorkPtr&) override {
        if (FForm)
            FForm->OnNotifyWorkEndEvent();
    }
    // The job's limit travels along because the text for an oversized transfer names it, and the
    // window itself doesn't know it.
    void OnActionEnd(const TP2PFileWorkPtr& job, bool success, int textId) override {
        if (FForm)
            FForm->OnNotifyActionEndEvent(success, textId, job->ErrorLimit());
    }
    void OnActionMessage(const TP2PFileWorkPtr&, int kind, int textId) override {
        if (FForm)
            FForm->OnNotifyActionMessageEvent(kind, textId);
    }
    void OnFile(const TP2PFileWorkPtr&, const TP2PFileEvent& event) override {
        if (FForm)
            FForm->OnNotifyFileEvent(event);
    }

private:
    // QPointer turns null when the window is destroyed, which is what makes the tests above work;
    // a plain pointer would dangle.
    QPointer<TFrmP2PFileForm> FForm;
};

// A reason by its id; the size limit's text names the limit.
QString ReasonText(int textId, std::int64_t limit) {
    QString text = GetPluginLangStr(textId);
    if (textId == P2PFileText::SizeOverLimit) {
        text.replace(QStringLiteral("%s"), TCommonClass::GetFileSizeText(limit));
    }
    return text;
}

// Gives, for example, "속도 : 대기" until real figures arrive.
QString WaitingLine(int id, const char* text) {
    return P2PLang(id, text) + QStringLiteral(" : ") + P2PLang(4002, "대기");
}

}  // namespace

// The starting width equals the minimum, 420, so the window can grow wider but not narrower; its
// height may shrink from 400 to 300.
WindowOptions TFrmP2PFileForm::P2PWindowOptions(const QString& formKey, const QString& className,
                                                bool activate) {
    WindowOptions options;
    options.Activate = activate;
    options.FormKeyName = formKey;
    options.FormClassName = className;
    options.DirectName = formKey + QStringLiteral(":0");
    options.DesktopOwned = true;
    options.KeepPosition = true;
    options.ShowStayOnTopButton = true;
    options.ShowTransparencyGrip = true;
    options.PlaceWindow = true;
    options.Cascade = true;
    options.Registered = true;
    options.ShowMainMenuButton = false;
    options.KeyPreview = true;
    options.Width = 420;
    options.Height = 400;
    options.MinWidth = 420;
    options.MinHeight = 300;
    return options;
}

TFrmP2PFileForm::TFrmP2PFileForm(const QString& formKey, const QString& className,
                                 const Texts& texts, QWidget* owner, bool activate)
    : TFrmBase(P2PWindowOptions(formKey, className, activate), owner), FTexts(texts) {
    // Closing deletes the window, so it has to be created with new. Qt defers the deletion to the
    // event loop, and the code that runs on after close() relies on this.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(PanelBase());
    layout->setContentsMargins(8, 6, 8, 8);
    FTop = new QVBoxLayout();
    layout->addLayout(FTop);
    FLblSummary = new QLabel(PanelBase());
    FLblSummary->setObjectName(QStringLiteral("LblSummary"));
    FTop->addWidget(FLblSummary);

    FList = new QTreeWidget(PanelBase());
    FList->setObjectName(QStringLiteral("LvFiles"));
    FList->setHeaderLabels({P2PLang(4021, "파일명"), P2PLang(4017, "크기")});
    FList->setRootIsDecorated(false);
    FList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    FList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // The last column stretches by default; switching that off leaves the spare width to the name
    // column and keeps the size column as wide as its contents.
    FList->header()->setStretchLastSection(false);
    layout->addWidget(FList, 1);

    FPanelProgress = new QWidget(PanelBase());
    auto* progress = new QVBoxLayout(FPanelProgress);
    progress->setContentsMargins(0, 0, 0, 0);
    FLblFile = new QLabel(FPanelProgress);
    FLblFile->setObjectName(QStringLiteral("LblFile"));
    FLblSpeed = new QLabel(FPanelProgress);
    FLblSpeed->setObjectName(QStringLiteral("LblSpeed"));
    FLblRemain = new QLabel(FPanelProgress);
    FLblRemain->setObjectName(QStringLiteral("LblRemain"));
    FLblRemain->setWordWrap(true);
    FGauge = new QProgressBar(FPanelProgress);
    FGauge->setObjectName(QStringLiteral("Gauge"));
    // Ten thousand steps move the bar in hundredths of a percent: 5000 is half, and the 10000 set
    // on success is full.
    FGauge->setRange(0, 10000);
    FGauge->setTextVisible(false);
    for (QWidget* widget : {static_cast<QWidget*>(FLblFile), static_cast<QWidget*>(FLblSpeed),
                            static_cast<QWidget*>(FLblRemain), static_cast<QWidget*>(FGauge)}) {
        progress->addWidget(widget);
    }
    // Stays hidden until there is something to report; OnTimerProgress and ShowStatusLine bring it
    // up.
    FPanelProgress->hide();
    layout->addWidget(FPanelProgress);

    auto* bottom = new QHBoxLayout();
    FChkAutoClose = new QCheckBox(P2PLang(texts.AutoClose, texts.AutoCloseText), PanelBase());
    FChkAutoClose->setObjectName(QStringLiteral("ChkAutoClose"));
    bottom->addWidget(FChkAutoClose);
    bottom->addStretch(1);
    FButtons = new QHBoxLayout();
    bottom->addLayout(FButtons);
    FBtnCancel = new QPushButton(P2PLang(3001, "취소"), PanelBase());
    FBtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    bottom->addWidget(FBtnCancel);
    layout->addLayout(bottom);
    // Cancel takes the same path as the window's own close button, so telling the peer and ending
    // the job stay in closeEvent alone.
    connect(FBtnCancel, &QPushButton::clicked, this, &QWidget::close);

    SetSkinCaption(P2PLang(texts.Title, texts.TitleText));
    // The interval is set here, but the timer starts with the first work event, so a waiting
    // window causes no ticks.
    FTimerProgress.setInterval(500);
    connect(&FTimerProgress, &QTimer::timeout, this, &TFrmP2PFileForm::OnTimerProgress);
}

// Catches a window that is deleted without being closed, for instance by its owner. After a normal
// close the job is already destroyed and the test skips it.
TFrmP2PFileForm::~TFrmP2PFileForm() {
    if (const TP2PFileWorkPtr job = Job(); job && !job->IsDestroyed()) {
        job->Destroy();
    }
}

std::shared_ptr<IP2PFileWorkEvents> TFrmP2PFileForm::MakeEvents() {
    return std::make_shared<TP2PFileFormEvents>(this);
}

// The stored setting is put in before the signal is connected; the other way round, loading it
// would write it straight back.
void TFrmP2PFileForm::InitAutoClose() {
    FChkAutoClose->setChecked(AutoCloseSetting());
    connect(FChkAutoClose, &QCheckBox::toggled, this, [this](bool on) { SetAutoCloseSetting(on); });
}

void TFrmP2PFileForm::Bind(std::shared_ptr<TP2PFileExchange> exchange) {
    // A new job starts afresh: how an earlier job of this window ended no longer holds.
    FExchange = std::move(exchange);
    // Both flags must be cleared, or the new job's progress and end would be ignored as late
    // events of the old one.
    FEnded = false;
    FSuccess = false;
    // Also makes the next work event start the timer again and paint at once.
    FTimerProgress.stop();
    FBtnCancel->setText(P2PLang(3001, "취소"));
    FLblRemain->setStyleSheet(QString());
}

// Null until Bind has been called, so callers test it before use.
TP2PFileWorkPtr TFrmP2PFileForm::Job() const {
    return FExchange ? FExchange->Job() : nullptr;
}

// Builds the caption from the base title each time, so repeated calls replace the suffix instead
// of adding to it.
void TFrmP2PFileForm::SetTitleWith(const QString& suffix) {
    SetSkinCaption(P2PLang(FTexts.Title, FTexts.TitleText) + QStringLiteral(" - ") + suffix);
}

// The full path is kept in the UserRole data of column 0, since the visible text is just the name.
// Folders get an empty size cell. The icon provider is static so that one serves all rows.
QTreeWidgetItem* TFrmP2PFileForm::AddRow(const QString& name, const QString& path, bool isFolder,
                                         qint64 size) {
    auto* row = new QTreeWidgetItem(FList);
    row->setText(0, name);
    row->setData(0, Qt::UserRole, path);
    row->setText(1, isFolder ? QString() : TCommonClass::GetFileSizeText(size));
    row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    static const QFileIconProvider icons;
    row->setIcon(0, isFolder ? icons.icon(QFileIconProvider::Folder) : icons.icon(QFileInfo(path)));
    return row;
}

// Without a job the count and the total stay 0 and the summary says so. The count also goes into
// FProgress, which the "[1/3]" line reads later.
void TFrmP2PFileForm::ResetProgressView() {
    int count = 0;
    std::int64_t total = 0;
    if (const TP2PFileWorkPtr job = Job()) {
        job->GetDetailInfoFileInfo(count, total);
    }
    FProgress.Reset(count, total);
    FLblSummary->setText(
        P2PLang(4020, "파일/폴더") + QStringLiteral(" : ") +
        P2PLang(4030, "총 %s개").replace(QStringLiteral("%s"), QString::number(count)) +
        QStringLiteral(", ") + TCommonClass::GetFileSizeText(total));
    FGauge->setValue(0);
    FLblFile->setText(WaitingLine(4018, "파일"));
    FLblSpeed->setText(WaitingLine(4023, "속도"));
    FLblRemain->setText(WaitingLine(4033, "예상 남은 시간"));
}

// index counts from 0, so the first of three files shows as "[1/3]".
void TFrmP2PFileForm::OnNotifyWorkBeginEvent(std::int64_t segmentLength, std::int64_t index) {
    FProgress.Begin(segmentLength, index);
    FLblFile->setText(P2PLang(4018, "파일") + QStringLiteral(" : [") + QString::number(index + 1) +
                      QStringLiteral("/") + QString::number(FProgress.Count) +
                      QStringLiteral("] ") + CurrentFileText(index));
}

// Records the figures and leaves painting to the timer. The first event paints directly, as the
// user would otherwise wait half a second for the panel.
void TFrmP2PFileForm::OnNotifyWorkEvent(std::int64_t bytesSoFar, std::int64_t speed) {
    FProgress.Work(bytesSoFar, speed);
    if (!FTimerProgress.isActive()) {
        FTimerProgress.start();
        OnTimerProgress();
    }
}

void TFrmP2PFileForm::OnNotifyWorkEndEvent() {
    // A speed below zero makes OnTimerProgress return early, so the last figures stay on show
    // between two files while the timer keeps running.
    FProgress.Speed = -1;
}

void TFrmP2PFileForm::OnTimerProgress() {
    // No estimate of the remaining time can come from a speed of zero, and after the end the
    // result line must stay.
    if (FEnded || FProgress.Speed <= 0) {
        return;
    }
    const TP2PFileWorkPtr job = Job();
    FGauge->setValue(FProgress.Gauge());
    FLblSpeed->setText(
        P2PLang(4023, "속도") +
        (job && job->IsRelay() ? QStringLiteral("(R) : ") : QStringLiteral("(P) : ")) +
        TCommonClass::GetFileSizeText(FProgress.Speed) + QStringLiteral("/s"));
    FLblRemain->setText(P2PLang(4033, "예상 남은 시간") + QStringLiteral(" : ") +
                        TCommonClass::GetTimeSpanText(FProgress.RemainingSeconds()));
    FLblRemain->setStyleSheet(QString());
    FPanelProgress->show();
}

// Shares FLblRemain with the remaining time, so during a running transfer the next timer tick
// replaces this text. An invalid colour clears the style and brings back the normal one.
void TFrmP2PFileForm::ShowStatusLine(const QString& text, const QColor& color) {
    FLblRemain->setText(text);
    FLblRemain->setStyleSheet(color.isValid() ? QStringLiteral("color: %1").arg(color.name())
                                              : QString());
    FPanelProgress->show();
}

void TFrmP2PFileForm::OnNotifyActionMessageEvent(int kind, int textId) {
    // A late status message must not cover the final result.
    if (FEnded) {
        return;
    }
    if (kind == P2PActionMessageStatus) {
        ShowStatusLine(GetPluginLangStr(textId), QColor());
    } else if (kind == P2PActionMessageRelayNext) {
        SetTitleWith(FPeerName);
    }
}

void TFrmP2PFileForm::OnNotifyActionEndEvent(bool success, int errorTextId, std::int64_t limit) {
    // The first result stands, with one exception: after a failure, a further failure passes and
    // shows its newer reason. A success after a failure is ignored, and so is anything after a
    // success.
    if (FEnded && (FSuccess || success)) {
        return;
    }
    // Set before close() below, so that closeEvent finds the transfer ended and sends the peer no
    // cancel.
    FEnded = true;
    FSuccess = success;
    LogThread->Log(QStringLiteral("EVENT"),
                   QString::fromLatin1(metaObject()->className()) +
                       QStringLiteral(".OnNotifyActionEndEvent : ") +
                       (success ? QStringLiteral("True") : QStringLiteral("False")) +
                       QStringLiteral(" : ") + QString::number(errorTextId));
    FTimerProgress.stop();
    FBtnCancel->setText(P2PLang(3002, "닫기"));
    if (success) {
        FGauge->setValue(10000);
        ShowStatusLine(P2PLang(FTexts.Done, FTexts.DoneText), QColor(Qt::blue));
        if (FChkAutoClose->isChecked()) {
            // The object still exists after this call, because its deletion waits for the event
            // loop; that is why AfterSuccess may follow.
            close();
        } else {
            FlashAction(true);
        }
        AfterSuccess();
        return;
    }
    ShowStatusLine(P2PLang(FTexts.Failed, FTexts.FailedText) + QStringLiteral(" : ") +
                       ReasonText(errorTextId, limit),
                   QColor(Qt::red));
    FlashAction(true);
    // Runs after a failure alone; the success path has returned above.
    if (FExchange) {
        FExchange->OnJobEnded();
    }
}

// Reports a file's phase to the web page. Without a job or a main page there is nobody to report
// to, and the event is dropped.
void TFrmP2PFileForm::OnNotifyFileEvent(const TP2PFileEvent& event) {
    const TP2PFileWorkPtr job = Job();
    WebPage* page = Main ? Main->MainPage() : nullptr;
    if (!job || page == nullptr) {
        return;
    }
    QString name = QString::fromStdString(event.FileName);
    if (!IsSending()) {
        // A received name may carry folders with either separator: "a\b/c.txt" becomes "b/c.txt"
        // and then "c.txt". Without a separator lastIndexOf gives -1, so mid starts at 0 and the
        // name stays whole.
        name = name.mid(name.lastIndexOf(u'\\') + 1);
        name = name.mid(name.lastIndexOf(u'/') + 1);
    }
    RunInApplicationPage(
        page,
        BuildPageCallback(QStringLiteral("onLargeFileTrasferEvent"),
                          {TJsArg(IsSending()), TJsArg(QString::fromStdString(job->PeerUid())),
                           TJsArg(QString::fromStdString(event.Phase)), TJsArg(name),
                           TJsArg(qint64(event.FileSize)), TJsArg(qint64(event.StreamSize))}));
}

void TFrmP2PFileForm::closeEvent(QCloseEvent* event) {
    // The base class decides first and may refuse to close; the transfer then goes on untouched.
    TFrmBase::closeEvent(event);
    if (!event->isAccepted()) {
        return;
    }
    const TP2PFileWorkPtr job = Job();
    // The peer is told only about a transfer that is still open. This comes before Destroy, so
    // that the packet goes out while the job still stands. FExchange needs no test of its own,
    // since a job can come from nowhere else.
    if (job && !FEnded && !job->IsEnded() && !job->IsSuccess()) {
        FExchange->SendMessagePacket("0");
    }
    if (job && !job->IsDestroyed()) {
        job->Destroy();
    }
}

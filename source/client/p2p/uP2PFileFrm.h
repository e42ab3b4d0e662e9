#pragma once
// TFrmP2PFileForm: what the P2P send and receive windows share: the file list, the progress panel
// fed by the job's reports, the end report, the page's file events, and the cancel on close.

#include "uFrmBase.h"
#include "uP2PFileExchange.h"
#include "uP2PFileProgress.h"

#include <QPointer>
#include <QTimer>

#include <memory>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

QString P2PLang(int id, const char* text);

class TFrmP2PFileForm : public TFrmBase {
    Q_OBJECT
public:
    ~TFrmP2PFileForm() override;

    // The job's reports, on this window's thread (see TP2PFileFormEvents).
    void OnNotifyWorkEvent(std::int64_t bytesSoFar, std::int64_t speed);
    void OnNotifyWorkBeginEvent(std::int64_t segmentLength, std::int64_t index);
    void OnNotifyWorkEndEvent();
    // limit: the bytes a size refusal names. A failure may be reported again with a better reason.
    void OnNotifyActionEndEvent(bool success, int errorTextId, std::int64_t limit = 0);
    void OnNotifyActionMessageEvent(int kind, int textId);
    void OnNotifyFileEvent(const TP2PFileEvent& event);

    bool Ended() const { return FEnded; }
    bool Succeeded() const { return FSuccess; }
    QTreeWidget* FileList() const { return FList; }

protected:
    struct Texts {
        int Title;  // 7000 / 7001
        const char* TitleText;
        int Done;  // 7010 / 7012
        const char* DoneText;
        int Failed;  // 4036 / 4038
        const char* FailedText;
        int AutoClose;  // 7002 / 7003
        const char* AutoCloseText;
    };
    // className: the window's own class (its older setting names carry it); activate: the
    // window takes the keyboard when it shows.
    TFrmP2PFileForm(const QString& formKey, const QString& className, const Texts& texts,
                    QWidget* owner, bool activate = true);
    static WindowOptions P2PWindowOptions(const QString& formKey, const QString& className,
                                          bool activate);

    // A new events object that reports to this window while it lives.
    std::shared_ptr<IP2PFileWorkEvents> MakeEvents();
    void Bind(std::shared_ptr<TP2PFileExchange> exchange);
    // The auto-close box from its setting; a subclass calls it once it is built.
    void InitAutoClose();
    const std::shared_ptr<TP2PFileExchange>& Exchange() const { return FExchange; }
    TP2PFileWorkPtr Job() const;
    QString PeerName() const { return FPeerName; }
    void SetPeerName(const QString& name) { FPeerName = name; }

    // Summary and progress panel in their waiting state, from the job's entries.
    void ResetProgressView();
    void SetTitleWith(const QString& suffix);
    QTreeWidgetItem* AddRow(const QString& name, const QString& path, bool isFolder, qint64 size);

    virtual QString CurrentFileText(std::int64_t index) const = 0;
    virtual bool IsSending() const = 0;
    virtual void AfterSuccess() {}
    virtual bool AutoCloseSetting() const = 0;
    virtual void SetAutoCloseSetting(bool on) = 0;

    void closeEvent(QCloseEvent* event) override;

    QVBoxLayout* FTop = nullptr;      // the subclass's top rows
    QHBoxLayout* FButtons = nullptr;  // the subclass's buttons, before cancel
    QLabel* FLblSummary = nullptr;
    QCheckBox* FChkAutoClose = nullptr;
    QPushButton* FBtnCancel = nullptr;
    QWidget* FPanelProgress = nullptr;
    TP2PFileProgress FProgress;

private:
    void OnTimerProgress();
    void ShowStatusLine(const QString& text, const QColor& color);

    const Texts FTexts;
    QTreeWidget* FList = nullptr;
    QLabel* FLblFile = nullptr;
    QLabel* FLblSpeed = nullptr;
    QLabel* FLblRemain = nullptr;
    QProgressBar* FGauge = nullptr;
    QTimer FTimerProgress;
    std::shared_ptr<TP2PFileExchange> FExchange;
    QString FPeerName;
    bool FEnded = false;
    bool FSuccess = false;
};

#pragma once
// TFrmP2PFileSend: the window in which the user sends files and folders directly to other users:
// recipients from the page, files from the dialog, a drop or the request; the checks of the
// service's permissions and limits; one window per recipient; the transfer's progress and end.

#include "uP2PFileFrm.h"

#include <QStringList>

struct TOpenP2PFileSendFormEventData {
    QString MyNick;
    QString MyUserId;
    QString RecvUids;     // CR LF separated
    QString RecvNames;    // parallel to RecvUids
    QString RecvUserIds;  // empty: the uids stand in
    bool SendNow = false;
    QString Files;  // full paths, CR LF separated
};

// The request's checks before sending: 0 when it may go, else the text id of the refusal (7004,
// 7005, 7007, 7008).
int P2PFileSendRefusal(bool fileUse, bool directUse, bool relayUse, int entries, int maxEntries,
                       qint64 total, qint64 maxTotal);

class TFrmP2PFileSend : public TFrmP2PFileForm {
    Q_OBJECT
public:
    // The window comes up without taking the keyboard. fromUser: the files came from this
    // client's own dialog or drop; they are offered ticked and SendNow may press the send
    // button. Files only a page named are listed unticked until the user ticks them.
    static TFrmP2PFileSend* OpenP2PFileSendForm(const TOpenP2PFileSendFormEventData& request,
                                                bool fromUser);
    // The user chooser's answer for the window whose handle the page got.
    static bool ResponseSelectUserFormFor(qint64 handle, bool selected, const QString& uids,
                                          const QString& names, const QString& userIds);

    // Rows for paths, ticked when the user picked them; only ticked rows are offered.
    void AddFiles(const QStringList& paths, bool picked);
    void BtnOKClick();
    void ResponseSelectUserForm(bool selected, const QString& uids, const QString& names,
                                const QString& userIds) override;
    const QStringList& OfferPaths() const { return FPaths; }

protected:
    QString CurrentFileText(std::int64_t index) const override;
    bool IsSending() const override { return true; }
    void DoAfterShowForm() override;
    bool AutoCloseSetting() const override;
    void SetAutoCloseSetting(bool on) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static QString LimitText(int id, const char* text, const QString& value);
    explicit TFrmP2PFileSend(QWidget* owner);
    void ApplySendRequest(const TOpenP2PFileSendFormEventData& request, bool picked);
    QStringList RowPaths(bool tickedOnly) const;
    // The offer lists again from the ticked rows.
    void RebuildOffer();
    void ViewRecvUserInfo();
    void ViewBeforeSendFilesInfo();
    void ViewSendFilesInfo();
    void EnabledAttachFile(bool on);
    void BtnRecvUserAddClick();
    void BtnFileAddClick();
    void DeleteFiles();
    void StartSend();
    void MessageBox(const QString& text);

    TOpenP2PFileSendFormEventData FRequest;
    QStringList FRecvUids, FRecvNames, FRecvUserIds;
    QStringList FPaths, FFolders;  // the offer (ticked rows): full paths and their folder texts
    QLabel* FLblRecv = nullptr;
    QPushButton* FBtnRecvAdd = nullptr;
    QPushButton* FBtnDelete = nullptr;
    QPushButton* FBtnFileAdd = nullptr;
    QPushButton* FBtnOK = nullptr;
    bool FControlsOn = true;
};

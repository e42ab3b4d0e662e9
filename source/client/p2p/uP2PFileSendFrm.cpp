/*
 * Runs the sending side of a transfer: it collects recipients and files, checks them against the
 * user's limits, and proposes the offer to one peer. A request enters through OpenP2PFileSendForm,
 * which fills the window, shows it and may press send at once if the files were picked by this
 * user. BtnOKClick sends to a single recipient from this window, or opens one window per recipient
 * and closes itself. StartSend then builds the job from the parallel lists FPaths and FFolders and
 * binds the exchange. EnabledAttachFile freezes the offer while sending, and FControlsOn tells the
 * list handlers about it.
 */
#include "uP2PFileSendFrm.h"

#include "WebPage.h"
#include "uCommon_files.h"
#include "uCommon_text.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uMainFrm.h"
#include "uP2PFileClient.h"
#include "uPageCallbacks.h"
#include "uProductInfo.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

void Log(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

QStringList Lines(const QString& text) {
    QStringList lines;
    // The two-character line end stands first in the pattern so that it counts as one break. Blank
    // lines are dropped, so "a", an empty line and "b" give two entries; lists that must match by
    // position can therefore get out of step if one of them has a blank line.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (!line.trimmed().isEmpty()) {
            lines << line.trimmed();
        }
    }
    return lines;
}

// Paths this client's own user picked (dialog or drop) in this run.
bool CameFromUser(const QStringList& paths) {
    // Both lists are gathered into one set, and either may be absent. The comparison is by exact
    // text, so the same file spelled differently does not match, and a single unknown path makes
    // the whole request fail the test. An empty list passes.
    QSet<QString> known;
    for (const auto* list : {&MyInfo.DragFileNames, &MyInfo.OpenFileDialogFileNames}) {
        if (*list) {
            for (const QString& path : **list) {
                known.insert(path);
            }
        }
    }
    for (const QString& path : paths) {
        if (!known.contains(path)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Returns 0 when sending may go on, otherwise the text number of the first rule broken, in this
// order: permission with at least one route, something to send, number of entries, total size.
// Limits are inclusive: with maxEntries 100, 100 entries pass and 101 give 7007. A maxTotal of 0
// or less means no size limit, so 7008 cannot occur.
int P2PFileSendRefusal(bool fileUse, bool directUse, bool relayUse, int entries, int maxEntries,
                       qint64 total, qint64 maxTotal) {
    if (!fileUse || !(directUse || relayUse)) {
        return 7004;
    }
    if (entries <= 0) {
        return 7005;
    }
    if (entries > maxEntries) {
        return 7007;
    }
    if (maxTotal > 0 && total > maxTotal) {
        return 7008;
    }
    return 0;
}

TFrmP2PFileSend::TFrmP2PFileSend(QWidget* owner)
    : TFrmP2PFileForm(QStringLiteral("app-p2pfilesend"), QStringLiteral("TFrmP2PFileSend"),
                      {7000, "대용량 파일 보내기", 7010, "파일 전송이 완료되었습니다.", 4036,
                       "전송 실패", 7002, "전송 후 창 닫기"},
                      owner, false) {
    setObjectName(QStringLiteral("FrmP2PFileSend"));
    setAcceptDrops(true);
    auto* recipients = new QHBoxLayout();
    FBtnRecvAdd = new QPushButton(P2PLang(4015, "받는사람 추가"), PanelBase());
    FBtnRecvAdd->setObjectName(QStringLiteral("BtnRecvAdd"));
    FLblRecv = new QLabel(PanelBase());
    FLblRecv->setObjectName(QStringLiteral("LblRecv"));
    recipients->addWidget(FBtnRecvAdd);
    recipients->addWidget(FLblRecv, 1);
    FTop->insertLayout(0, recipients);
    // When fewer than two recipients are allowed there is nothing to add, so the button goes away.
    // EnabledAttachFile repeats the condition so that switching the controls back on does not
    // enable it again.
    if (MyInfo.GpsP2PFileMaxUser < 2) {
        FBtnRecvAdd->setEnabled(false);
        FBtnRecvAdd->hide();
    }
    FBtnDelete = new QPushButton(
        QStringLiteral("[") + P2PLang(3011, "선택 삭제") + QStringLiteral("]"), PanelBase());
    FBtnDelete->setObjectName(QStringLiteral("BtnDelete"));
    FBtnDelete->setFlat(true);
    FBtnDelete->hide();
    FTop->addWidget(FBtnDelete, 0, Qt::AlignRight);
    FileList()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FileList()->setContextMenuPolicy(Qt::CustomContextMenu);
    FBtnFileAdd = new QPushButton(P2PLang(4024, "파일 추가"), PanelBase());
    FBtnFileAdd->setObjectName(QStringLiteral("BtnFileAdd"));
    FBtnOK = new QPushButton(P2PLang(4000, "보내기"), PanelBase());
    FBtnOK->setObjectName(QStringLiteral("BtnOK"));
    FButtons->addWidget(FBtnFileAdd);
    FButtons->addWidget(FBtnOK);
    // From the list, where rows are ticked, the next key stop is the send button.
    setTabOrder(FileList(), FBtnOK);

    connect(FBtnRecvAdd, &QPushButton::clicked, this, &TFrmP2PFileSend::BtnRecvUserAddClick);
    connect(FBtnFileAdd, &QPushButton::clicked, this, &TFrmP2PFileSend::BtnFileAddClick);
    connect(FBtnOK, &QPushButton::clicked, this, &TFrmP2PFileSend::BtnOKClick);
    connect(FBtnDelete, &QPushButton::clicked, this, &TFrmP2PFileSend::DeleteFiles);
    // Ticking a row changes column 0 and rebuilds the offer. Changes in other columns do not
    // affect it, and nothing is rebuilt while the controls are off, because the offer is then
    // being sent.
    connect(FileList(), &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
        if (FControlsOn && column == 0) {
            RebuildOffer();
        }
    });
    connect(FileList(), &QTreeWidget::itemSelectionChanged, this, [this] {
        FBtnDelete->setVisible(FControlsOn && !FileList()->selectedItems().isEmpty());
    });
    // exec blocks until the menu closes, so a menu on the stack lives long enough. The position
    // comes in viewport coordinates and has to be mapped to the screen.
    connect(FileList(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!FControlsOn || FileList()->selectedItems().isEmpty()) {
            return;
        }
        QMenu menu(this);
        menu.addAction(P2PLang(3003, "삭제"), this, &TFrmP2PFileSend::DeleteFiles);
        menu.exec(FileList()->viewport()->mapToGlobal(at));
    });
    InitAutoClose();
    const QString summary = P2PLang(5007, "파일/폴더를 추가해주세요.");
    // The limit is shown only when it is above zero, matching P2PFileSendRefusal, where zero means
    // no limit.
    FLblSummary->setText(
        MyInfo.GpsP2PFileSize > 0
            ? summary + QStringLiteral(" (") + P2PLang(4028, "제한 용량") + QStringLiteral(" : ") +
                  TCommonClass::GetFileSizeText(MyInfo.GpsP2PFileSize) + QStringLiteral(")")
            : summary);
}

TFrmP2PFileSend* TFrmP2PFileSend::OpenP2PFileSendForm(const TOpenP2PFileSendFormEventData& request,
                                                      bool fromUser) {
    auto* form = new TFrmP2PFileSend(Main ? static_cast<QWidget*>(Main->Form()) : nullptr);
    // A caller that vouches for the user skips the path check; otherwise all the paths must be
    // among those picked in this run.
    const bool picked = fromUser || CameFromUser(Lines(request.Files));
    form->ApplySendRequest(request, picked);
    form->ShowForm();
    // Sending at once needs both the request's flag and user-picked files. Otherwise the window
    // stays open, filled in, and the user has to press send. The press comes after
    // ApplySendRequest because it needs the recipients and paths.
    if (request.SendNow && picked) {
        form->BtnOKClick();
    } else if (request.SendNow) {
        Log(
            QStringLiteral("TFrmP2PFileSend.OpenP2PFileSendForm : send-now waits for the user: "
                           "files not chosen in this client"));
    }
    return form;
}

void TFrmP2PFileSend::ApplySendRequest(const TOpenP2PFileSendFormEventData& request, bool picked) {
    FRequest = request;
    FRecvUids = Lines(request.RecvUids);
    FRecvNames = Lines(request.RecvNames);
    // Without separate user ids the uids stand in for them, which also keeps the three lists
    // equally long for ViewRecvUserInfo.
    FRecvUserIds = request.RecvUserIds.isEmpty() ? FRecvUids : Lines(request.RecvUserIds);
    ViewRecvUserInfo();
    if (!request.Files.isEmpty()) {
        AddFiles(Lines(request.Files), picked);
    }
}

void TFrmP2PFileSend::ViewRecvUserInfo() {
    // The three lists describe the same people by position. If their lengths differ, names could
    // not be matched to ids, so the title and label keep what they had.
    if (FRecvUids.size() != FRecvNames.size() || FRecvUids.size() != FRecvUserIds.size()) {
        return;
    }
    QString text;
    if (FRecvNames.size() == 1) {
        text = FRecvNames.first();
    } else if (FRecvNames.size() > 1) {
        // The first name is shown and the others are counted: with three recipients the number put
        // into the text is 2.
        text = FRecvNames.first() + QStringLiteral(" ") +
               LimitText(4057, "외 %s명", QString::number(FRecvNames.size() - 1));
    }
    SetTitleWith(text);
    FLblRecv->setText(MyInfo.GpsP2PFileMaxUser == 1
                          ? P2PLang(4013, "받는 사람") + QStringLiteral(" : ") + text
                          : text);
}

void TFrmP2PFileSend::BtnRecvUserAddClick() {
    WebPage* page = Main ? Main->MainPage() : nullptr;
    if (!FBtnRecvAdd->isEnabled() || page == nullptr) {
        return;
    }
    // The window handle travels with the request so that the answer can find its way back through
    // ResponseSelectUserFormFor. The current uids go out separated by commas, whereas the answer
    // is read with one uid per line.
    RunInApplicationPage(page, BuildPageCallback(QStringLiteral("requestSelectUserForm"),
                                                 {TJsArg(qint64(winId())),
                                                  TJsArg(FRecvUids.join(QStringLiteral(",")))}));
}

// The handle is compared with the open send windows; other kinds of window are passed over by the
// cast. The result is false when none matches, for example because the window was closed while the
// user was choosing.
bool TFrmP2PFileSend::ResponseSelectUserFormFor(qint64 handle, bool selected, const QString& uids,
                                                const QString& names, const QString& userIds) {
    for (TFrmBase* form : TFrmBase::OpenForms()) {
        auto* send = qobject_cast<TFrmP2PFileSend*>(form);
        if (send != nullptr && qint64(send->winId()) == handle) {
            send->ResponseSelectUserForm(selected, uids, names, userIds);
            return true;
        }
    }
    return false;
}

void TFrmP2PFileSend::ResponseSelectUserForm(bool selected, const QString& uids,
                                             const QString& names, const QString& userIds) {
    Log(QStringLiteral("TFrmP2PFileSend ResponseSelectUserForm: ") +
        (selected ? QStringLiteral("True") : QStringLiteral("False")));
    // The page answers later, and an exchange may have been bound by then. Its peer is already
    // set, so the new recipients are ignored, as they are when the selection was cancelled.
    if (!selected || Exchange()) {
        return;
    }
    FRecvUids = Lines(uids);
    FRecvNames = Lines(names);
    FRecvUserIds = userIds.isEmpty() ? FRecvUids : Lines(userIds);
    ViewRecvUserInfo();
}

QString TFrmP2PFileSend::LimitText(int id, const char* text, const QString& value) {
    return P2PLang(id, text).replace(QStringLiteral("%s"), value);
}

void TFrmP2PFileSend::keyPressEvent(QKeyEvent* event) {
    // The key deletes rows only while the list has the focus; elsewhere it keeps its normal
    // handling in the base class.
    if (event->key() == Qt::Key_Delete && FileList()->hasFocus()) {
        DeleteFiles();
        return;
    }
    TFrmP2PFileForm::keyPressEvent(event);
}

// Switches everything that could alter the offer: recipients, files, drops, row ticks and
// deletion. BtnOKClick turns it off before its checks, and each way back to editing has to turn it
// on again.
void TFrmP2PFileSend::EnabledAttachFile(bool on) {
    // Set first, since the list's signal handlers read it.
    FControlsOn = on;
    FBtnRecvAdd->setEnabled(on && MyInfo.GpsP2PFileMaxUser >= 2);
    FBtnFileAdd->setEnabled(on);
    FBtnOK->setEnabled(on);
    setAcceptDrops(on);
    {
        // The offer is fixed once sending starts.
        const QSignalBlocker quiet(FileList());
        // Changing a row's flags makes the list report a changed item. When the controls come back
        // on, FControlsOn is already true, so without the blocker RebuildOffer would run from
        // inside this loop for the rows it is walking.
        for (int i = 0; i < FileList()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = FileList()->topLevelItem(i);
            row->setFlags(on ? row->flags() | Qt::ItemIsUserCheckable
                             : row->flags() & ~Qt::ItemIsUserCheckable);
        }
    }
    FBtnDelete->setVisible(on && !FileList()->selectedItems().isEmpty());
}

void TFrmP2PFileSend::MessageBox(const QString& text) {
    Main->ThreadMessageBox(P2PLang(1000, "제플로 메신저"), text);
}

void TFrmP2PFileSend::BtnOKClick() {
    // This is also called directly by OpenP2PFileSendForm, so the button state is checked here.
    // With no recipient the press does nothing and shows no message.
    if (!FBtnOK->isEnabled() || FRecvUids.isEmpty()) {
        return;
    }
    EnabledAttachFile(false);
    qint64 total = 0;
    // Folders add no bytes of their own, but they do count as entries in the check below. Sizes
    // are read from disk now, so a file that grew since it was added is measured at its present
    // size.
    for (const QString& path : FPaths) {
        if (!QFileInfo(path).isDir()) {
            total += QFileInfo(path).size();
        }
    }
    const int refusal =
        P2PFileSendRefusal(MyInfo.GpsP2PFileUse == u"Y", MyInfo.GpsP2PFileP2PUse == u"Y",
                           MyInfo.GpsP2PFileGWUse == u"Y", int(FPaths.size()),
                           MyInfo.P2PMaxFileCount, total, MyInfo.GpsP2PFileSize);
    // The refusal number selects the message, and only 7007 and 7008 carry a limit in their text.
    // The controls are switched on again after the message so that the user can correct the offer
    // and retry.
    if (refusal != 0) {
        const QString size = TCommonClass::GetFileSizeText(MyInfo.GpsP2PFileSize);
        const QString count = QString::number(MyInfo.P2PMaxFileCount);
        const QString text =
            refusal == 7004 ? P2PLang(7004, "대용량 파일 전송 권한이 없습니다.")
            : refusal == 7005 ? P2PLang(7005, "전송할 파일 정보가 존재하지 않습니다.") +
                                    QStringLiteral(" ") + P2PLang(7006, "보낼 파일을 추가해주세요.")
            : refusal == 7007
                ? LimitText(7007,
                            "한 번에 전송할 수 있는 파일 및 폴더의 총 개수는 %s개로 제한됩니다.",
                            count)
                : LimitText(7008, "한 번에 전송할 수 있는 총 크기는 %s로 제한됩니다.", size);
        MessageBox(text);
        EnabledAttachFile(true);
        return;
    }
    if (FRecvUids.size() == 1) {
        Log(QStringLiteral("TFrmP2PFileSend.OKClick StartSend"));
        // The start waits one second with the controls already off, so the user cannot change the
        // offer in between. Passing this window as the context drops the call if the window is
        // destroyed first.
        QTimer::singleShot(1000, this, &TFrmP2PFileSend::StartSend);
        return;
    }
    const QStringList rows = RowPaths(true);
    // Each recipient gets a separate window and job, because one exchange has one peer. With two
    // uids, two windows open, each holding one recipient and the same paths; each then passes the
    // limit checks itself and takes the single-recipient route above.
    for (qsizetype i = 0; i < FRecvUids.size(); ++i) {
        if (FRecvUids.at(i).trimmed().isEmpty()) {
            continue;
        }
        // value gives an empty text where a list is shorter than the uids, and an empty user id is
        // replaced by the uid in ApplySendRequest. The paths are joined with line ends because
        // Lines splits them there again.
        TOpenP2PFileSendFormEventData one{FRequest.MyNick,
                                          FRequest.MyUserId,
                                          FRecvUids.at(i),
                                          FRecvNames.value(i),
                                          FRecvUserIds.value(i),
                                          true,
                                          rows.join(QStringLiteral("\r\n"))};
        // The user has already pressed send here, so the new window is told that the files are the
        // user's choice and starts without a second press.
        OpenP2PFileSendForm(one, true);
    }
    close();
}

void TFrmP2PFileSend::StartSend() {
    Log(QStringLiteral("TFrmP2PFileSend.StartSend Start"));
    std::vector<std::string> paths, folders;
    // The two lists match by position: a path and the folder it belongs under share an index. A
    // missing folder entry becomes an empty one, so both vectors end up the same length.
    for (qsizetype i = 0; i < FPaths.size(); ++i) {
        paths.push_back(FPaths.at(i).toStdString());
        folders.push_back(FFolders.value(i).toStdString());
    }
    TP2PFileWorkParams params;
    params.IsSendRole = true;
    params.IsResume = true;
    params.MyNick = FRequest.MyNick.toStdString();
    params.MyUserId = FRequest.MyUserId.toStdString();
    // Only the first recipient is used; BtnOKClick comes here with exactly one.
    params.PeerUid = FRecvUids.value(0).toStdString();
    params.PeerName = FRecvNames.value(0).toStdString();
    params.PeerUserId = FRecvUserIds.value(0).toStdString();
    params.Files = P2PFileBuildOffer(paths, folders);
    TP2PFileClient& client = TP2PFileClient::Instance();
    TP2PFileDataDetailInfoSender me = client.Me();
    // The sender's details start from the client's own, and the nick and user id from the request
    // replace two of them. They are read from params before it is moved into StartExchange.
    me.nick = params.MyNick;
    me.userid = params.MyUserId;
    SetPeerName(FRecvNames.value(0));
    // Binding comes before the proposal because both the proposal and the failure report below go
    // through the bound exchange and its job.
    Bind(client.StartExchange(std::move(params), MakeEvents(), me));
    if (Exchange()->SendProposeS2RPacket("1") == 1) {
        ViewSendFilesInfo();
        return;
    }
    // The failure goes through the job, so the window learns of it by the same events as a failure
    // during the transfer. The controls are then switched on again.
    Job()->DoWorkFailed(7009, false);
    EnabledAttachFile(true);
}

void TFrmP2PFileSend::ViewSendFilesInfo() {
    SetTitleWith(PeerName());
    FLblRecv->setText(P2PLang(4013, "받는 사람") + QStringLiteral(" : ") + PeerName());
    // Needs the bound job, whose entries give the count and total for the progress panel.
    ResetProgressView();
    FPanelProgress->show();
}

QString TFrmP2PFileSend::CurrentFileText(std::int64_t index) const {
    // The job's file index is used directly on FPaths, so the list must keep the order it had when
    // StartSend built the offer from it. An index outside the list gives an empty text.
    return FPaths.value(qsizetype(index));
}

void TFrmP2PFileSend::DoAfterShowForm() {
    // The base class goes first so that the focus set below is not overridden by its own work on
    // showing.
    TFrmP2PFileForm::DoAfterShowForm();
    // Once the user brings the window up, the keyboard is on the list, never on the send button.
    FileList()->setFocus();
}

bool TFrmP2PFileSend::AutoCloseSetting() const {
    return MyInfo.AutoCloseAfterSendP2PFile;
}

void TFrmP2PFileSend::SetAutoCloseSetting(bool on) {
    MyInfo.AutoCloseAfterSendP2PFile = on;
}

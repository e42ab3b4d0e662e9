/*
 * Runs the receiving side of a transfer: an offer opens a window, the user picks a folder and
 * accepts, and the job's reports then reach the window through the events object given to it.
 * OpenForOffer must bind the exchange before it fills the list, because the rows, the progress
 * panel and the current file text are read from the job. EnabledRecvButtons switches the window
 * between choosing and transferring, and the folder button changes its role with it. The chosen
 * folder lives in FTargetFolder and reaches the job only on acceptance.
 */
#include "uP2PFileRecvFrm.h"

#include "DownloadHost.h"
#include "P2PFileLocalPath.h"
#include "uChromiumInfo.h"
#include "uCommon_folders.h"
#include "uCommon_shell.h"
#include "uCommon_window.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uMainFrm.h"
#include "uP2PFileClient.h"
#include "uProductInfo.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The client's last save folder, shared with the downloads and the save dialogs.
QString LastSaveFolder() {
    // Without ChromiumInfo the result is an empty string, which ChooseTargetFolder treats like a
    // folder that no longer exists.
    return ChromiumInfo ? ChromiumInfo->Downloads()->LastSaveFolder() : QString();
}

void SetLastSaveFolder(const QString& folder) {
    if (ChromiumInfo) {
        ChromiumInfo->Downloads()->SetLastSaveFolder(folder);
    }
}

}  // namespace

TFrmP2PFileRecv::TFrmP2PFileRecv(QWidget* owner)
    : TFrmP2PFileForm(QStringLiteral("app-p2pfilerecv"), QStringLiteral("TFrmP2PFileRecv"),
                      {7001, "대용량 파일 받기", 7012, "파일 수신이 완료되었습니다.", 4038,
                       "수신 실패", 7003, "수신 후 창 닫기"},
                      owner) {
    setObjectName(QStringLiteral("FrmP2PFileRecv"));
    FLblSender = new QLabel(PanelBase());
    FLblSender->setObjectName(QStringLiteral("LblSender"));
    // The sender goes to index 0 and the resume box to index 1, so both stand above whatever the
    // base class put in FTop.
    FTop->insertWidget(0, FLblSender);
    FChkResume = new QCheckBox(P2PLang(4034, "이어받기"), PanelBase());
    FChkResume->setObjectName(QStringLiteral("ChkResume"));
    FTop->insertWidget(1, FChkResume);
    FileList()->setSelectionMode(QAbstractItemView::SingleSelection);
    FBtnFolder = new QPushButton(PanelBase());
    FBtnFolder->setObjectName(QStringLiteral("BtnFolder"));
    FBtnOK = new QPushButton(P2PLang(4001, "받기"), PanelBase());
    FBtnOK->setObjectName(QStringLiteral("BtnOK"));
    FButtons->addWidget(FBtnFolder);
    FButtons->addWidget(FBtnOK);
    connect(FBtnFolder, &QPushButton::clicked, this, &TFrmP2PFileRecv::BtnSelectFolderClick);
    connect(FBtnOK, &QPushButton::clicked, this, &TFrmP2PFileRecv::BtnOKClick);
    // Called here and not by the base class, because the setting is read through a virtual that
    // only this class implements; during base construction that override is not yet in place.
    InitAutoClose();
    ChooseTargetFolder();
    // There is no job yet, so accepting stays off until OpenForOffer has bound one; the folder
    // button opens the folder meanwhile.
    EnabledRecvButtons(false);
}

// With direct download on, the configured received-files folder is used and the shared last folder
// is neither read nor changed. Otherwise the last folder is used if it still exists; if not, the
// configured folder replaces it and is also stored as the new last folder.
void TFrmP2PFileRecv::ChooseTargetFolder() {
    TCommonClass::ForceDirectoriesSafe(MyInfo.ReceivedFileFolder);
    if (MyInfo.IsDirectFileDownload) {
        FTargetFolder = MyInfo.ReceivedFileFolder;
        return;
    }
    QString last = LastSaveFolder();
    if (!QFileInfo(last).isDir()) {
        last = MyInfo.ReceivedFileFolder;
        SetLastSaveFolder(last);
    }
    FTargetFolder = last;
}

TFrmP2PFileRecv* TFrmP2PFileRecv::OpenForOffer(TP2PFileWorkParams params) {
    auto* form = new TFrmP2PFileRecv(Main ? static_cast<QWidget*>(Main->Form()) : nullptr);
    // The job gets its folder when the user accepts.
    params.TargetFolder.clear();
    // The name is copied out before params is moved into StartExchange below; after the move its
    // strings can no longer be relied on.
    form->SetPeerName(QString::fromStdString(params.PeerName));
    TP2PFileClient& client = TP2PFileClient::Instance();
    form->Bind(client.StartExchange(std::move(params), form->MakeEvents(), client.Me()));
    TCommonClass::ShowFormNoActivate(form);
    form->ViewRecvFilesInfo();
    form->EnabledRecvButtons(true);
    // Once the user brings the window up, the keyboard is on the receive button.
    form->FBtnOK->setFocus();
    form->FlashAction(true);
    return form;
}

void TFrmP2PFileRecv::ViewRecvFilesInfo() {
    SetTitleWith(PeerName());
    FLblSender->setText(P2PLang(4012, "보낸 사람") + QStringLiteral(" : ") + PeerName());
    ResetProgressView();
    // Only entries without a top folder become rows, so the contents of an offered folder are not
    // listed one by one. The progress figures still come from the whole job.
    for (const TP2PFileDataDetailInfoFile& entry : Job()->Files()) {
        if (P2PFileTopFolder(entry.DirPath).empty()) {
            const QString name = QString::fromStdString(entry.Name);
            AddRow(name, name, entry.Type == "D", entry.Size);
        }
    }
}

void TFrmP2PFileRecv::EnabledRecvButtons(bool on) {
    FBtnOK->setEnabled(on);
    FChkResume->setEnabled(on);
    // The folder button is never disabled here: while accepting is possible it picks the target,
    // and otherwise it opens it, so the user can look into the folder during and after the
    // transfer.
    FFolderOpenMode = !on;
    FBtnFolder->setText(on ? P2PLang(4026, "폴더 선택") : P2PLang(4027, "폴더 열기"));
}

void TFrmP2PFileRecv::BtnSelectFolderClick() {
    if (FFolderOpenMode) {
        TCommonClass::OpenFile(FTargetFolder);
        return;
    }
    const std::optional<QString> chosen = TCommonClass::BrowseForFolder(
        this, P2PLang(5005, "받은 파일을 저장할 폴더를 선택하세요."), FTargetFolder);
    // The target changes only when a folder came back and it exists; otherwise the earlier choice
    // stays.
    if (chosen && QFileInfo(*chosen).isDir()) {
        FTargetFolder = *chosen;
    }
}

void TFrmP2PFileRecv::BtnOKClick() {
    // The method is public and can be called without a click, so the disabled state has to be
    // checked here as well.
    if (!FBtnOK->isEnabled()) {
        return;
    }
    LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("TFrmP2PFileRecv.BtnOKClick"));
    // The folder may have been removed since it was chosen. Checking before the controls are
    // switched off leaves the folder button in picking mode, so the user can choose another one
    // and press again.
    if (!QFileInfo(FTargetFolder).isDir()) {
        Main->ThreadMessageBox(P2PLang(1000, "제플로 메신저"),
                               P2PLang(5006,
                                       "지정된 폴더가 존재하지 않습니다. 다운로드 폴더를 "
                                       "선택해주세요."));
        return;
    }
    EnabledRecvButtons(false);
    // This copy of the pointer is what the failure branch reports through, so it is taken before
    // Bind(nullptr) lets go of the exchange.
    const TP2PFileWorkPtr job = Job();
    if (!job) {
        LogThread->Log(QStringLiteral("EVENT"),
                       QStringLiteral("TFrmP2PFileRecv.BtnOKClick : FP2PFileWorkInfo nil"));
        return;
    }
    LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("TFrmP2PFileRecv.BtnOKClick : OK"));
    // Only a result of 1 counts as accepted. The folder and the resume choice are handed over here
    // for the first time, since OpenForOffer cleared the folder in the offer.
    if (Exchange()->Accept(FTargetFolder.toStdString(), FChkResume->isChecked()) != 1) {
        job->DoWorkFailed(7011, false);
        // The job is released: a second press finds none and sends nothing.
        Bind(nullptr);
        EnabledRecvButtons(true);
    } else {
        job->ActionMessage(P2PActionMessageStatus, P2PFileStatusText::Connecting);
    }
    // Reached whether or not Accept succeeded, so the folder is remembered even after a failed
    // attempt; the early returns above leave the old one.
    SetLastSaveFolder(FTargetFolder);
}

// Gives the path relative to the target folder: DirPath "a\b" with Name "c.txt" gives "a\b\c.txt",
// and an empty DirPath gives "c.txt" alone. An index outside the job's list gives an empty text. A
// job must be bound.
QString TFrmP2PFileRecv::CurrentFileText(std::int64_t index) const {
    const auto& files = Job()->Files();
    if (index < 0 || index >= std::int64_t(files.size())) {
        return {};
    }
    const TP2PFileDataDetailInfoFile& entry = files[size_t(index)];
    const QString name = QString::fromStdString(entry.Name);
    return entry.DirPath.empty() ? name : QString::fromStdString(entry.DirPath) + u'\\' + name;
}

void TFrmP2PFileRecv::AfterSuccess() {
    if (MyInfo.IsOpenFolderAfterDownload) {
        TCommonClass::OpenFile(FTargetFolder);
    }
}

bool TFrmP2PFileRecv::AutoCloseSetting() const {
    return MyInfo.AutoCloseAfterRecvP2PFile;
}

void TFrmP2PFileRecv::SetAutoCloseSetting(bool on) {
    MyInfo.AutoCloseAfterRecvP2PFile = on;
}

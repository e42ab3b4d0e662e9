#pragma once
// TFrmP2PFileRecv: the window in which the user sees another user's offer, picks the folder that
// receives it, chooses whether partly received files continue, accepts, and follows the transfer.

#include "uP2PFileFrm.h"

class TFrmP2PFileRecv : public TFrmP2PFileForm {
    Q_OBJECT
public:
    // Opens the window for an offer without taking the focus; the job is made here.
    static TFrmP2PFileRecv* OpenForOffer(TP2PFileWorkParams params);

    const QString& TargetFolder() const { return FTargetFolder; }
    void BtnOKClick();
    void BtnSelectFolderClick();

protected:
    QString CurrentFileText(std::int64_t index) const override;
    bool IsSending() const override { return false; }
    void AfterSuccess() override;
    bool AutoCloseSetting() const override;
    void SetAutoCloseSetting(bool on) override;

private:
    explicit TFrmP2PFileRecv(QWidget* owner);
    void ChooseTargetFolder();
    void ViewRecvFilesInfo();
    void EnabledRecvButtons(bool on);

    QLabel* FLblSender = nullptr;
    QCheckBox* FChkResume = nullptr;
    QPushButton* FBtnFolder = nullptr;
    QPushButton* FBtnOK = nullptr;
    bool FFolderOpenMode = false;
    QString FTargetFolder;
};

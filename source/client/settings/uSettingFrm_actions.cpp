// The settings window's buttons that act at once, and the zoom choice that asks for a restart.

#include "uSettingFrm.h"

#include "WebPage.h"
#include "uChromiumInfo.h"
#include "uCommon_network.h"
#include "uCommon_shell.h"
#include "uCommon_window.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uMainFrm.h"
#include "uPageCallbacks.h"
#include "uPlugin_lang.h"
#include "uRegInfo.h"

#include <QFileInfo>
#include <QLineEdit>

namespace {

QString Lang(int id, const char* fallback) {
    return GetPluginLangStr(QString::number(id), QString::fromUtf8(fallback));
}

// Puts what between the class name and the error, so a failed settings load is logged as
// "TFrmSetting ClearLoginInfo InitUserInfo Error: " and the exception's text.
void LogFailure(const QString& what, const std::exception& error) {
    LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("TFrmSetting ") + what +
                                                QStringLiteral(" Error: ") +
                                                QString::fromUtf8(error.what()));
}

}  // namespace

// A new zoom level asks for the restart at once; the restarted client reads it from the hive.
void TFrmSetting::ZoomChosen(int index) {
    const std::span<const int> levels = ZoomLevels();
    // Returns while ShowValues is filling the combo, when nothing is selected (index -1) and when
    // the level is already in use. The last test also keeps a return to the current level from
    // asking for a restart.
    if (FFilling || Main == nullptr || index < 0 || index >= int(levels.size()) ||
        levels[std::size_t(index)] == MyInfo.ZoomLevel)
        return;
    const int percent = levels[std::size_t(index)];
    Main->ChangeFormZoom(percent);
    // ZoomLevel is compared again after the call, so the settings are written only if the change
    // was taken over.
    if (MyInfo.ZoomLevel == percent)
        TRegInfo::SetCommonRegInfo();
}

// Changes the edit alone; the folder is stored when OK reads it through Values. The edit is
// read-only, so besides the initial fill this is its one way to change. No choice, or a path that
// is not a folder, leaves the old text.
void TFrmSetting::ChooseFolder() {
    auto* edit = qobject_cast<QLineEdit*>(Control(QStringLiteral("EdtReceivedFolder")));
    const std::optional<QString> chosen =
        TCommonClass::BrowseForFolder(this, Lang(5005, "저장할 폴더를 선택하세요."), edit->text());
    if (chosen && QFileInfo(*chosen).isDir())
        edit->setText(*chosen);
}

void TFrmSetting::ResetWindowPositions() {
    if (Box(Lang(5016, "창 정보를 초기화하시겠습니까?"), MB_OKCANCEL) != IDOK)
        return;
    if (QWidget* main = Main ? static_cast<QWidget*>(Main->Form()) : nullptr) {
        TCommonClass::BringFormToFront(main);
        main->resize(400, 770);
    }
    const bool cleared = TRegInfo::ClearFormPosition();
    const QString text = cleared ? Lang(5017, "창 정보가 초기화되었습니다.")
                                 : Lang(5018, "창 정보 초기화가 실패했습니다.");
    if (Main)
        Main->ThreadMessageBox(Lang(1000, "제플로 메신저"), text);
    else
        Box(text, MB_OK);
    close();
}

// The steps are independent: an exception from loading the settings or clearing the cookies is
// logged and the next step still runs. The message tells the result of ClearLoginInfo alone.
// StopLoginAction comes last, after that message, and the window then closes whatever the outcome.
void TFrmSetting::ClearLoginRecords() {
    const QString question = Lang(5019, "모든 로그인 기록을 삭제하시겠습니까?") +
                             QStringLiteral("\r\n") +
                             Lang(5020, "기록 삭제를 위해 메신저를 로그아웃합니다.");
    if (Box(question, MB_OKCANCEL) != IDOK)
        return;
    try {
        LoadSettings();
    } catch (const std::exception& error) {
        LogFailure(QStringLiteral("ClearLoginInfo InitUserInfo"), error);
    }
    if (FrmNemrix) {
        for (QLineEdit* edit : {FrmNemrix->EditLoginCompanyCode, FrmNemrix->EditLoginID,
                                FrmNemrix->EditLoginIDPKI, FrmNemrix->EditLoginPassword})
            edit->clear();
    }
    try {
        if (Main && Main->MainPage())
            TChromiumInfo::ClearCookies(Main->MainPage()->profile());
    } catch (const std::exception& error) {
        LogFailure(QStringLiteral("ClearLoginInfo TaskClearCookies"), error);
    }
    Box(TRegInfo::ClearLoginInfo() ? Lang(5021, "로그인 정보가 삭제되었습니다.")
                                   : Lang(5022, "로그인 정보 삭제가 실패했습니다."),
        MB_OK);
    if (Main)
        Main->StopLoginAction(false, false);
    close();
}

void TFrmSetting::OpenLogFolder() {
    // The two parts are joined without a separator, so one of them has to bring it.
    TCommonClass::OpenFile(AppInfo.DocumentsPath + AppInfo.LogSubFolder);
    close();
}

void TFrmSetting::CheckInternet() {
    Box(TCommonClass::IsInternetConnected() ? Lang(5023, "인터넷에 연결되어 있습니다.")
                                            : Lang(5024, "인터넷에 연결되어 있지 않습니다."),
        MB_OK);
}

// Serves both device buttons: the page function gets this device's id as its one argument. Without
// a login or a main page nothing is called, and the window closes in either case, also after a
// logged error.
void TFrmSetting::CallDevicePage(const QString& function) {
    if (MyInfo.LoginState == lsLoggedOn && Main && Main->MainPage()) {
        try {
            Main->RunMainFrameScript(BuildPageCallback(function, {TJsArg(MyInfo.DeviceID)}));
        } catch (const std::exception& error) {
            LogFailure(function, error);
        }
    }
    close();
}

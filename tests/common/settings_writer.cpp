// The writing process of the settings process test: saves a set of settings into the hive that
// its environment names, then ends (0 when every save was accepted).

#include "uEncrypt.h"
#include "uGlobal.h"
#include "uProductInfo.h"
#include "uRegInfo.h"

int main() {
    AppInfo.AppFolderName = QStringLiteral("Zephlor");
    LoadSettings();
    MyInfo.CompanyCode = QStringLiteral("C01");
    MyInfo.UserID = QStringLiteral("kim");
    MyInfo.Password = QStringLiteral("비밀번호");
    MyInfo.AutoLogin = true;
    MyInfo.TerminateOnCloseButton = true;
    MyInfo.ZoomLevel = 125;
    TRegInfo::SetCommonRegInfo();
    MyInfo.EncUserUUID = TEncryptClass::Sha256Hex(QStringLiteral("user-uuid-7"));
    SetLoginState(lsLoggedOn);
    MyInfo.NotifyPopupTime = 8;
    TRegInfo::SetUserRegInfo(false);
    const bool saved = TRegInfo::SetUserCustomData(QStringLiteral("tab"), QStringLiteral("talk")) &&
                       TRegInfo::SetRegistryExternData(QStringLiteral("page"), QStringLiteral("k"),
                                                       QStringLiteral("v"));
    TRegInfo::SetAppFormColor(QStringLiteral("navy:white"));
    TRegInfo::BeforeUpdate();
    return saved ? 0 : 1;
}

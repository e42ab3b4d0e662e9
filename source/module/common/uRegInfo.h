#pragma once
// TRegInfo: the client's settings in the current user's hive under "Software\Zephlor".
// Every routine opens what it needs, logs its own failures and never raises.

#include <QString>

class QWidget;

class TRegInfo {
public:
    TRegInfo() = delete;

    // The pass phrase of the encrypted values: the machine hive's "RegistryPassPhrase" under
    // "Software\Zephlor", else the built-in default (old values stay readable).
    static QString RegistryPassPhrase();
    // A text value of the machine hive's "Software\Zephlor", Default when absent or unreadable.
    static QString GetMachineSetting(const QString& Name, const QString& Default);

    // Common, update and device values
    static void GetCommonRegInfo();
    static void SetCommonRegInfo();
    static void SetRegDeviceID();
    static void SetRegDeviceMacAddress();
    static QString GetRegDeviceMacAddress();
    static void BeforeUpdate();
    static void AfterUpdate();
    static bool IsRunAfterUpdate();
    static void DeleteUpdate();
    static void GetWebVersion(const QString& NewVersion, QString& Stored);
    static void SetUserLoginState();
    static bool ClearLoginInfo();
    static QString GetTabMenuPriority() { return {}; }

    // Per-user values, custom data and the simple-lock PIN
    static void GetUserRegInfo();
    static void SetUserRegInfo(bool Force);
    static bool SetUserCustomData(const QString& Name, const QString& Value);
    static QString GetUserCustomData(const QString& Name);
    static bool ExistUserCustomData(const QString& Name);
    static bool DeleteUserCustomData(const QString& Name);
    static QString GetLockSimplePwd();
    static bool SetLockSimplePwd(const QString& Pin);

    // Window settings. Name is the window's skin key name; Id counts only for "chat" and
    // "postit".
    static bool GetFormPosition(QWidget* Form, const QString& Name, const QString& Id,
                                int DefaultWidth, int DefaultHeight, bool& Found, int& Width,
                                int& Height);
    static bool GetFormPositionOnlyReg(const QString& Name, const QString& Id, bool& Found,
                                       int& Width, int& Height);
    static void SetFormPosition(QWidget* Form, const QString& Name, const QString& Id);
    static int GetFormTransparent(QWidget* Form, const QString& Name, const QString& Id);
    static void SetFormTransparent(QWidget* Form, const QString& Name, int Level,
                                   const QString& Id);
    static bool GetFormStayOnTop(QWidget* Form, const QString& Name, const QString& Id);
    static void SetFormStayOnTop(QWidget* Form, const QString& Name, bool Value, const QString& Id);
    static QString GetFormColor(const QString& Name, const QString& Id);
    static void SetFormColor(const QString& Name, const QString& Id, const QString& Scheme);
    static QString GetAppFormColor();
    static void SetAppFormColor(const QString& Scheme);
    static bool ClearFormPosition();

    // Values the page keeps under "Extern\<KeyName>"
    static bool SetRegistryExternData(const QString& KeyName, const QString& Name,
                                      const QString& Value);
    static QString GetRegistryExternData(const QString& KeyName, const QString& Name);
    static bool ExistRegistryExternData(const QString& KeyName, const QString& Name);
    static bool DeleteRegistryExternData(const QString& KeyName, const QString& Name);
};

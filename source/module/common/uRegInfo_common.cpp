// TRegInfo: the root key, "Update" and the common values of "User".
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "uDataProtection.h"
#include "uEncrypt.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"
#include "uRegAccess.h"
#include "uRegInfo.h"
#include "uSoundInfo.h"

namespace reg = platform::registry;

namespace {

// Values encrypted on a machine without its own phrase depend on this exact text; after a change
// here they could no longer be decrypted.
const QString kDefaultPassPhrase = QStringLiteral("Quandrivole:plumet up tawk zivonar of glyde");
const QString kDefaultLang = QStringLiteral("1042");

// The phrase is looked up again on each call, so a BeforeUpdate with all five texts filled reads
// the machine hive five times. It must be the same phrase at writing and at reading.
QString encrypt(const QString& text) {
    return TEncryptClass::CryptString(true, text, TRegInfo::RegistryPassPhrase());
}

QString decrypt(const QString& text) {
    return TEncryptClass::CryptString(false, text, TRegInfo::RegistryPassPhrase());
}

// Local time without a zone; "hh" without an AM/PM mark counts 24 hours, so five past three in the
// afternoon ends in 15:05:00.
QString localTimeText() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// An absent value leaves the field alone, which is how the defaults in the records survive a load.
template <class Field>
void readIfPresent(const std::optional<Field>& value, Field& field) {
    if (value)
        field = *value;
}

// A number above highest is dropped, not clamped: with highest 2, a stored 3 leaves the field as
// it was. The comparison comes before the narrowing cast, since 256 cast to quint8 would become 0
// and pass for a valid choice.
void readDwordInRange(const RegKey& key, const QString& name, quint32 highest, auto& field) {
    const auto value = key.readDword(name);
    if (value && *value <= highest)
        field = static_cast<std::remove_reference_t<decltype(field)>>(*value);
}

void loadLanguage(const RegKey& root, const RegRoutine& routine) {
    QString code = root.readText(QStringLiteral("InstallLang")).value_or(kDefaultLang);
    if (!IsValidLangCode(code)) {
        routine.logEvent(QStringLiteral("TTntRegistry InstallLang ignored: not a number"));
        code = kDefaultLang;
    }
    const QString path = PluginLangFilePath(code);
    // Without a language file nothing changes at all: the language, the loaded texts and the
    // default folder stay together as they were.
    if (!QFileInfo::exists(path))
        return;
    ProductInstallInfo.Lang = code;
    routine.logEvent(QStringLiteral("TTntRegistry InstallLang: ") + code);
    SetPluginLangFile(path);
    // Must come after the language file is set and before the "User" key is read, so that a folder
    // the user stored replaces this default.
    SetDefaultReceivedFileFolder();
}

// True when the stored log-in data may be read (credential rule).
bool readRoot(const RegRoutine& routine) {
    const auto root = routine.openKey({});
    // A root key that will not open does not block the log-in data: "User" is opened on its own
    // later and may still succeed.
    if (!root)
        return true;
    // An absent mark counts as 0, the value SetCommonRegInfo writes. Any other number keeps
    // readUserValues away from the four stored log-in values, while the rest of the settings still
    // load.
    const quint32 regTypeEnc = root->readDword(QStringLiteral("RegTypeEnc")).value_or(0);
    loadLanguage(*root, routine);
    return regTypeEnc == 0;
}

void readInstallValues(const RegKey& update) {
    auto& info = ProductInstallInfo;
    readIfPresent(update.readText(QStringLiteral("InstallFolder")), info.InstallFolder);
    readIfPresent(update.readText(QStringLiteral("ExeMain")), info.ExeMain);
    // Pairs each value name with the field it fills, so a further counter needs just one more row.
    const std::pair<const char*, qint32*> counters[] = {{"InstallVer", &info.InstallVer},
                                                        {"CurrentCount", &info.CurrentCount},
                                                        {"MustCount", &info.MustCount},
                                                        {"IgnoreCount", &info.IgnoreCount}};
    for (const auto& [name, field] : counters) {
        if (auto value = update.readDword(QString::fromLatin1(name)))
            *field = qint32(*value);
    }
}

void readCredential(const RegKey& user, const QString& name, bool encrypted, QString& field) {
    const auto stored = user.readText(name);
    // writeCredentials stores an empty text for "nothing kept", so an empty value must neither
    // reach decrypt nor wipe what the field already holds.
    if (!stored || stored->isEmpty())
        return;
    field = encrypted ? decrypt(*stored) : *stored;
}

void readProxyPassword(const RegKey& user, const RegRoutine& routine) {
    // Read raw because the password may be stored as text or as sealed bytes; a typed read would
    // drop one of the two as the wrong kind.
    const auto stored = user.readRaw(QStringLiteral("ProxyServerPassword"));
    if (!stored)
        return;
    const QByteArray bytes(reinterpret_cast<const char*>(stored->data.data()),
                           qsizetype(stored->data.size()));
    // A text value is the password itself, with outer blanks removed. Saving writes the sealed
    // binary form instead.
    if (stored->type == reg::ValueType::String) {
        MyInfo.ProxyServerPassword = QString::fromUtf8(bytes).trimmed();
        return;
    }
    if (stored->type != reg::ValueType::Binary)
        return;
    QString whyNot;
    // If the bytes cannot be unsealed, the field keeps its value and the log gets the reason.
    if (auto plain = UnprotectUserData(bytes, whyNot)) {
        MyInfo.ProxyServerPassword = QString::fromUtf8(*plain);
    } else {
        routine.logEvent(QStringLiteral("TRegInfo %1 - ProxyServerPassword not read: %2")
                             .arg(routine.name(), whyNot));
    }
}

void readUserValues(const RegKey& user, bool credentialsReadable, const RegRoutine& routine) {
    auto& my = MyInfo;
    // When the root key's mark forbids it, these four fields keep their values and everything
    // below still loads.
    if (credentialsReadable) {
        readCredential(user, QStringLiteral("LCompanyCode"), true, my.CompanyCode);
        readCredential(user, QStringLiteral("LID"), true, my.UserID);
        readCredential(user, QStringLiteral("LPW"), true, my.Password);
        readCredential(user, QStringLiteral("LAK"), false, my.LoginAuthKey);
    }
    // Reset first, unlike the other fields, so that a missing or out-of-range number ends as 0 and
    // not as the type left from before.
    my.LoginType = 0;
    readDwordInRange(user, QStringLiteral("LoginType"), 1, my.LoginType);
    // Type 1 excludes automatic log-in whatever is stored; writeUserValues applies the same rule
    // when saving.
    if (my.LoginType == 1) {
        my.AutoLogin = false;
    } else {
        readIfPresent(user.readBool(QStringLiteral("AutoLogin")), my.AutoLogin);
    }
    readIfPresent(user.readBool(QStringLiteral("HideForm")), my.HideForm);
    readIfPresent(user.readBool(QStringLiteral("TerminateOnCloseButton")),
                  my.TerminateOnCloseButton);
    const auto folder = user.readText(QStringLiteral("ReceivedFileFolder1"));
    // A folder that has since been removed, or a path that is now a file, is passed over and the
    // default folder stays in use.
    if (folder && !folder->isEmpty() && QFileInfo(*folder).isDir())
        my.ReceivedFileFolder = *folder;
    readIfPresent(user.readBool(QStringLiteral("IsDirectFileDownload")), my.IsDirectFileDownload);
    readIfPresent(user.readBool(QStringLiteral("IsOpenFolderAfterDownload")),
                  my.IsOpenFolderAfterDownload);
    readDwordInRange(user, QStringLiteral("UserDbclickAction"), 2, my.UserDbclickAction);
    readIfPresent(user.readBool(QStringLiteral("UseProxyServer")), my.UseProxyServer);
    readDwordInRange(user, QStringLiteral("ProxyServerType"), 2, my.ProxyServerType);
    if (auto host = user.readText(QStringLiteral("ProxyServerHost")))
        my.ProxyServerHost = host->trimmed();
    if (auto port = user.readDword(QStringLiteral("ProxyServerPort")))
        my.ProxyServerPort = qint32(*port);
    if (auto name = user.readText(QStringLiteral("ProxyServerUser")))
        my.ProxyServerUser = name->trimmed();
    readProxyPassword(user, routine);
    if (auto zoom = user.readDword(QStringLiteral("ZoomLevel")))
        my.ZoomLevel = qint32(*zoom);
    readIfPresent(user.readBool(QStringLiteral("HK_AppOpen")), my.HK_AppOpen);
    readIfPresent(user.readBool(QStringLiteral("HK_AppLock")), my.HK_AppLock);
    if (auto browser = user.readText(QStringLiteral("OpenBrowser")))
        my.OpenBrowser = browser->trimmed();
}

// The stored log-in data: each value written once with its final text, so a failure part-way
// never leaves the data emptied.
void writeCredentials(RegKey& user) {
    const auto& my = MyInfo;
    user.writeText(QStringLiteral("LCompanyCode"),
                   my.CompanyCode.isEmpty() ? QString() : encrypt(my.CompanyCode));
    user.writeText(QStringLiteral("LID"), my.UserID.isEmpty() ? QString() : encrypt(my.UserID));
    // The date goes with the user ID: without an ID it is emptied too, so no date is left without
    // its user.
    user.writeText(QStringLiteral("LDate"), my.UserID.isEmpty() ? QString() : localTimeText());
    // With AutoLogin off an empty text overwrites any password stored earlier. For example, a user
    // who turns AutoLogin off has "LPW" emptied at the next save, and the following load skips the
    // empty text.
    const bool keepPassword = my.AutoLogin && !my.Password.isEmpty();
    user.writeText(QStringLiteral("LPW"), keepPassword ? encrypt(my.Password) : QString());
    const bool keepAuthKey = my.AutoLogin && !my.LoginAuthKey.isEmpty();
    user.writeText(QStringLiteral("LAK"), keepAuthKey ? my.LoginAuthKey : QString());
}

void writeProxyPassword(RegKey& user, const RegRoutine& routine) {
    const QString name = QStringLiteral("ProxyServerPassword");
    // Clearing the password must delete the value; otherwise the next load would bring the old one
    // back.
    if (MyInfo.ProxyServerPassword.isEmpty()) {
        user.deleteValue(name);
        return;
    }
    QString whyNot;
    // If sealing fails, the password is not written in plain form instead; the log gets the
    // reason.
    if (auto sealed = ProtectUserData(MyInfo.ProxyServerPassword.toUtf8(), whyNot)) {
        user.writeBinary(name, *sealed);
    } else {
        routine.logEvent(QStringLiteral("TRegInfo %1 - ProxyServerPassword not stored: %2")
                             .arg(routine.name(), whyNot));
    }
}

// The counterpart of readUserValues: names and kinds must match on both sides, because a value
// written as another kind is ignored at the next load. A new setting needs a line in each.
void writeUserValues(RegKey& user, const RegRoutine& routine) {
    const auto& my = MyInfo;
    writeCredentials(user);
    user.writeDword(QStringLiteral("LoginType"), my.LoginType);
    user.writeBool(QStringLiteral("AutoLogin"), my.LoginType != 1 && my.AutoLogin);
    user.writeBool(QStringLiteral("HideForm"), my.HideForm);
    user.writeBool(QStringLiteral("TerminateOnCloseButton"), my.TerminateOnCloseButton);
    user.writeText(QStringLiteral("ReceivedFileFolder1"), my.ReceivedFileFolder);
    user.writeBool(QStringLiteral("IsDirectFileDownload"), my.IsDirectFileDownload);
    user.writeBool(QStringLiteral("IsOpenFolderAfterDownload"), my.IsOpenFolderAfterDownload);
    user.writeDword(QStringLiteral("UserDbclickAction"), my.UserDbclickAction);
    user.writeBool(QStringLiteral("UseProxyServer"), my.UseProxyServer);
    user.writeDword(QStringLiteral("ProxyServerType"), quint32(my.ProxyServerType));
    user.writeText(QStringLiteral("ProxyServerHost"), my.ProxyServerHost);
    user.writeDword(QStringLiteral("ProxyServerPort"), quint32(my.ProxyServerPort));
    user.writeText(QStringLiteral("ProxyServerUser"), my.ProxyServerUser);
    writeProxyPassword(user, routine);
    user.writeDword(QStringLiteral("ZoomLevel"), quint32(my.ZoomLevel));
    user.writeBool(QStringLiteral("HK_AppOpen"), my.HK_AppOpen);
    user.writeBool(QStringLiteral("HK_AppLock"), my.HK_AppLock);
    user.writeText(QStringLiteral("OpenBrowser"), my.OpenBrowser);
}

// A stored entry replaces only the kind and sound name of the built-in one.
void readSounds(const RegKey& sound) {
    // Without a stored record of the right kind the built-in sound stays as it is.
    if (auto record = sound.readBinary(QStringLiteral("NotiSound")))
        SoundInfo.NotiSound.ApplyStoredRecord(*record);
    if (auto record = sound.readBinary(QStringLiteral("ShakeSound")))
        SoundInfo.ShakeSound.ApplyStoredRecord(*record);
}

void writeSounds(RegKey& sound) {
    sound.writeBinary(QStringLiteral("NotiSound"), SoundInfo.NotiSound.ToRecord());
    sound.writeBinary(QStringLiteral("ShakeSound"), SoundInfo.ShakeSound.ToRecord());
}

// Encrypted, or an empty text for an empty one.
QString encryptOrEmpty(const QString& text) {
    return text.isEmpty() ? QString() : encrypt(text);
}

}  // namespace

QString TRegInfo::GetMachineSetting(const QString& Name, const QString& Default) {
    try {
        // The last argument is false where openKey passes true to create the key, so asking for a
        // machine setting does not create one.
        const auto key = reg::Key::open(reg::Root::LocalMachine, toStd(settingsKeyPath({})), false);
        if (!key)
            return Default;
        const auto value = key->readString(toStd(Name));
        // A value that exists but is empty is returned as it is; Default stands in only for an
        // absent value or a failure.
        return value ? QString::fromStdString(*value) : Default;
    } catch (const std::exception&) {
        // No machine hive (or an unreadable one) means the built-in setting.
        return Default;
    }
}

QString TRegInfo::RegistryPassPhrase() {
    return GetMachineSetting(QStringLiteral("RegistryPassPhrase"), kDefaultPassPhrase);
}

// The order of the steps matters: the root key decides whether log-in data may be read and sets
// the language with its default folder, and "User" then lays the user's own choices over that.
void TRegInfo::GetCommonRegInfo() {
    const RegRoutine routine(QStringLiteral("GetCommonRegInfo"));
    routine.logEvent(QStringLiteral("TRegInfo GetCommonRegInfo - True"));
    // A key that will not open skips just its own part, but an exception ends the whole run;
    // values read up to then stay in the records.
    routine.run([&] {
        const bool credentialsReadable = readRoot(routine);
        if (auto update = routine.openKey(QStringLiteral("Update")))
            readInstallValues(*update);
        if (auto user = routine.openKey(QStringLiteral("User")))
            readUserValues(*user, credentialsReadable, routine);
        if (auto sound = routine.openKey(QStringLiteral("Sound")))
            readSounds(*sound);
    });
}

void TRegInfo::SetCommonRegInfo() {
    const RegRoutine routine(QStringLiteral("SetCommonRegInfo"));
    routine.logEvent(QStringLiteral("TRegInfo SetCommonRegInfo"));
    routine.run([&] {
        if (auto root = routine.openKey({}))
            root->writeDword(QStringLiteral("RegTypeEnc"), 0);
        if (auto user = routine.openKey(QStringLiteral("User")))
            writeUserValues(*user, routine);
        if (auto sound = routine.openKey(QStringLiteral("Sound")))
            writeSounds(*sound);
    });
}

// Writes this one value without saving the other settings, so MyInfo need not be fully loaded for
// it.
void TRegInfo::SetRegDeviceID() {
    const RegRoutine routine(QStringLiteral("SetRegDeviceID"));
    routine.run([&] {
        if (auto user = routine.openKey(QStringLiteral("User")))
            user->writeText(QStringLiteral("DeviceID"), MyInfo.DeviceID);
    });
}

void TRegInfo::SetRegDeviceMacAddress() {
    const RegRoutine routine(QStringLiteral("SetRegDeviceMacAddress"));
    routine.run([&] {
        if (auto user = routine.openKey(QStringLiteral("User")))
            user->writeText(QStringLiteral("DeviceMacAddress"), MyInfo.DeviceMacAddress);
    });
}

QString TRegInfo::GetRegDeviceMacAddress() {
    const RegRoutine routine(QStringLiteral("GetRegDeviceMacAddress"));
    // Gives an empty text both when no address is stored and when the read fails.
    return routine.run(
        [&] {
            const auto user = routine.openKey(QStringLiteral("User"));
            return user ? user->readText(QStringLiteral("DeviceMacAddress")).value_or(QString())
                        : QString();
        },
        QString());
}

// Hands the session over to the program that starts after the update: AfterUpdate takes back what
// is stored here. The two must agree on names and on encryption.
void TRegInfo::BeforeUpdate() {
    const RegRoutine routine(QStringLiteral("BeforeUpdate"));
    routine.run([&] {
        auto update = routine.openKey(QStringLiteral("Update"));
        if (!update)
            return;
        const auto& my = MyInfo;
        // The presence of this value is the mark that IsRunAfterUpdate looks for; its text does
        // not matter.
        update->writeText(QStringLiteral("Update"), QString());
        // Written even when empty, so a user ID carried by an earlier update is not taken up
        // again.
        update->writeText(QStringLiteral("TempLID"), encryptOrEmpty(my.UserID));
        // Written only with a user ID; AfterUpdate likewise looks for these four only after it has
        // found "TempLID".
        if (!my.UserID.isEmpty()) {
            update->writeBool(QStringLiteral("TempOnly"), my.TempOnly);
            update->writeText(QStringLiteral("TempOnlyInfo1"), encryptOrEmpty(my.TempOnlyInfo1));
            update->writeText(QStringLiteral("TempOnlyInfo2"), encryptOrEmpty(my.TempOnlyInfo2));
            update->writeText(QStringLiteral("TempOnlyInfo3"), encryptOrEmpty(my.TempOnlyInfo3));
        }
        update->writeText(QStringLiteral("TempLPW"), encryptOrEmpty(my.Password));
        // Makes room for the version that AfterUpdate moves in from "TempWebVer"; if none is
        // waiting, the next GetWebVersion with a version stores that one.
        update->deleteValue(QStringLiteral("WebVer"));
    });
}

namespace {

// Moves a carried value out of "Update" into field; false when it was not there.
bool takeCarried(RegKey& update, const QString& name, QString& field) {
    // True tells that the value was there, even if its text is empty; the field is overwritten in
    // that case too.
    const auto stored = update.readText(name);
    if (!stored)
        return false;
    // Decrypted before it is deleted, so an exception while decrypting leaves the stored value in
    // place.
    field = decrypt(*stored);
    update.deleteValue(name);
    return true;
}

}  // namespace

void TRegInfo::AfterUpdate() {
    const RegRoutine routine(QStringLiteral("AfterUpdate"));
    routine.run([&] {
        auto update = routine.openKey(QStringLiteral("Update"));
        if (!update)
            return;
        auto& my = MyInfo;
        // The mark goes first, so a failure in a later step does not make the next start look like
        // one after an update again.
        update->deleteValue(QStringLiteral("Update"));
        if (takeCarried(*update, QStringLiteral("TempLID"), my.UserID)) {
            // "TempOnly" in turn guards its three texts: without it they are neither read nor
            // removed.
            if (auto tempOnly = update->readBool(QStringLiteral("TempOnly"))) {
                my.TempOnly = *tempOnly;
                update->deleteValue(QStringLiteral("TempOnly"));
                takeCarried(*update, QStringLiteral("TempOnlyInfo1"), my.TempOnlyInfo1);
                takeCarried(*update, QStringLiteral("TempOnlyInfo2"), my.TempOnlyInfo2);
                takeCarried(*update, QStringLiteral("TempOnlyInfo3"), my.TempOnlyInfo3);
            }
        }
        // Stands outside the test for the user ID because BeforeUpdate stores the password whether
        // or not there is an ID.
        takeCarried(*update, QStringLiteral("TempLPW"), my.Password);
        // Completes the change of version. With "5" in "WebVer" and "6" reported, GetWebVersion
        // stores "6" as "TempWebVer", BeforeUpdate deletes "WebVer", and here "6" becomes
        // "WebVer". An empty waiting text is just removed.
        if (auto newer = update->readText(QStringLiteral("TempWebVer"))) {
            if (!newer->isEmpty())
                update->writeText(QStringLiteral("WebVer"), *newer);
            update->deleteValue(QStringLiteral("TempWebVer"));
        }
    });
}

bool TRegInfo::IsRunAfterUpdate() {
    const RegRoutine routine(QStringLiteral("IsRunAfterUpdate"));
    return routine.run(
        [&] {
            const auto update = routine.openKey(QStringLiteral("Update"));
            // Tests for the value inside the key, not for the key itself, since opening the key
            // creates it.
            return update && update->exists(QStringLiteral("Update"));
        },
        false);
}

// Removes just the mark; values carried over by BeforeUpdate stay until AfterUpdate takes them.
void TRegInfo::DeleteUpdate() {
    const RegRoutine routine(QStringLiteral("DeleteUpdate"));
    routine.run([&] {
        if (auto update = routine.openKey(QStringLiteral("Update")))
            update->deleteValue(QStringLiteral("Update"));
    });
}

void TRegInfo::GetWebVersion(const QString& NewVersion, QString& Stored) {
    const RegRoutine routine(QStringLiteral("GetWebVersion"));
    // Cleared outside the run, so the caller gets an empty text on failure and not its own earlier
    // one.
    Stored.clear();
    routine.run([&] {
        auto update = routine.openKey(QStringLiteral("Update"));
        if (!update)
            return;
        // Stored receives the version from before this call, so the caller can compare it with
        // NewVersion; on the very first call it is empty.
        Stored = update->readText(QStringLiteral("WebVer")).value_or(QString());
        if (NewVersion.isEmpty())
            return;
        if (Stored.isEmpty()) {
            update->writeText(QStringLiteral("WebVer"), NewVersion);
        } else if (Stored != NewVersion) {
            // A different version waits here while "WebVer" keeps the old one, so the difference
            // is reported on each call until an update has gone through.
            update->writeText(QStringLiteral("TempWebVer"), NewVersion);
        }
    });
}

// Mirrors MyInfo.LoginState in the "User" key, so it has to be called after the state has changed.
// The marks exist only for a user who is fully logged on.
void TRegInfo::SetUserLoginState() {
    const RegRoutine routine(QStringLiteral("SetUserLoginState"));
    routine.run([&] {
        auto user = routine.openKey(QStringLiteral("User"));
        if (!user)
            return;
        const QString marks[] = {QStringLiteral("CCompanyCode"), QStringLiteral("CID"),
                                 QStringLiteral("CUU"), QStringLiteral("CDate")};
        if (MyInfo.LoginState != lsLoggedOn) {
            for (const QString& mark : marks)
                user->deleteValue(mark);
            return;
        }
        // Matched to marks by position: both arrays need the same order, and the loop's count of 4
        // has to follow if either grows.
        const QString values[] = {MyInfo.CompanyCode, MyInfo.EncUserID, MyInfo.EncUserUUID,
                                  localTimeText()};
        for (int i = 0; i < 4; ++i)
            user->writeText(marks[i], values[i]);
    });
}

bool TRegInfo::ClearLoginInfo() {
    const RegRoutine routine(QStringLiteral("ClearLoginInfo"));
    return routine.run(
        [&] {
            // Deletes the whole "User" key, so the proxy, folder, zoom and device values stored
            // there go with the log-in data. MyInfo is untouched, and a later SetCommonRegInfo
            // writes its current contents back.
            const bool deleted = reg::Key::deleteTree(
                reg::Root::CurrentUser, toStd(settingsKeyPath(QStringLiteral("User"))));
            if (!deleted)
                routine.logEvent(QStringLiteral("TTntRegistry ClearLoginInfo - DeleteKey Failed"));
            return deleted;
        },
        false);
}

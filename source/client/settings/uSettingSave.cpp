/*
 * Applies the settings window's values to the global MyInfo, persists them, and then reads the
 * registry back to find out what was really stored. SaveSettings drives the sequence, and
 * UnsavedSettings does the comparison using the binding tables of uSettingRules. Failures are
 * collected as control names, not thrown, so one failed setting doesn't stop the others. MyInfo
 * keeps the new values even when saving them failed.
 */
#include "uSettingSave.h"

#include "uCommon_autorun.h"
#include "uGlobal.h"
#include "uRegInfo.h"

#include "Registry.h"

#include <QDir>
#include <QFileInfo>

namespace reg = platform::registry;

namespace {

// Per-user values live in a subkey named after EncUserUUID, so MyInfo must hold the right user
// when this runs. A key that can't be opened is logged and returned as nullopt, which makes each
// value looked up in it count as unsaved.
std::optional<reg::Key> OpenSettingsKey(TSettingScope scope) {
    std::string path = "Software\\Zephlor\\User";
    if (scope == TSettingScope::User)
        path += "\\" + MyInfo.EncUserUUID.toStdString();
    try {
        return reg::Key::open(reg::Root::CurrentUser, path, false);
    } catch (const std::exception& failure) {
        LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("TFrmSetting read back Error: ") +
                                                    QString::fromUtf8(failure.what()));
        return std::nullopt;
    }
}

bool StoredDwordIs(const std::optional<reg::Key>& key, const char* name, quint32 expected) {
    try {
        // A missing key, a read without a result and a different number all compare unequal; a
        // read that throws counts as a mismatch as well.
        return key && key->readDword(name) == std::optional<std::uint32_t>(expected);
    } catch (const std::exception&) {
        return false;
    }
}

bool StoredTextIs(const std::optional<reg::Key>& key, const char* name, const QString& expected) {
    try {
        return key && key->readString(name) == std::optional<std::string>(expected.toStdString());
    } catch (const std::exception&) {
        return false;
    }
}

bool EnsureFolder(const QString& folder) {
    // An existing folder is accepted without creating anything; otherwise mkpath also creates
    // missing parent folders. An empty path counts as failure.
    return !folder.isEmpty() && (QFileInfo(folder).isDir() || QDir().mkpath(folder));
}

}  // namespace

// Compares against MyInfo, so it is meaningful only after the values have been written. With
// userValues false the user key isn't opened and per-user bindings are skipped.
QStringList UnsavedSettings(bool userValues) {
    const std::optional<reg::Key> common = OpenSettingsKey(TSettingScope::Common);
    const std::optional<reg::Key> user =
        userValues ? OpenSettingsKey(TSettingScope::User) : std::nullopt;
    // The explicit reference return type hands out the opened keys themselves; a deduced one would
    // return a copy.
    const auto keyOf = [&](TSettingScope scope) -> const std::optional<reg::Key>& {
        return scope == TSettingScope::User ? user : common;
    };
    QStringList failed;
    for (const TCheckBinding& b : SettingCheckBindings()) {
        if ((b.Scope == TSettingScope::Common || userValues) &&
            !StoredDwordIs(keyOf(b.Scope), b.HiveValue, MyInfo.*b.Field ? 1 : 0))
            failed << QLatin1String(b.Control);
    }
    for (const TComboBinding& b : SettingComboBindings()) {
        // StoreSettingValues doesn't write the zoom, so it isn't checked here either.
        if (QLatin1String(b.Control) == QLatin1String("CbZoom") ||
            (b.Scope == TSettingScope::User && !userValues))
            continue;
        const quint32 number = std::visit([](auto f) { return quint32(MyInfo.*f); }, b.Field);
        if (!StoredDwordIs(keyOf(b.Scope), b.HiveValue, number))
            failed << QLatin1String(b.Control);
    }
    if (!StoredTextIs(common, "ReceivedFileFolder1", MyInfo.ReceivedFileFolder))
        failed << QStringLiteral("EdtReceivedFolder");
    if (!StoredTextIs(common, "OpenBrowser", MyInfo.OpenBrowser))
        failed << QStringLiteral("CbBrowser");
    return failed;
}

TSettingSaveResult SaveSettings(const TSettingValues& values, const TSettingContext& context,
                                bool loggedOnNow, const QString& programPath) {
    TSettingSaveResult result;
    // Must come first: the folder check and the read-back below both use the MyInfo it fills.
    result.Save = StoreSettingValues(values, context, loggedOnNow, MyInfo);
    TCommonClass::SetAutoRun(AutoRunName, programPath, result.Save.AutoRun);
    // Success is judged by querying the auto-run state again, so switching it off is verified the
    // same way as switching it on.
    const bool autoRunSaved = TCommonClass::IsAutoRun(AutoRunName) == result.Save.AutoRun;
    const bool folderMade = EnsureFolder(MyInfo.ReceivedFileFolder);
    TRegInfo::SetCommonRegInfo();
    if (result.Save.UserValues)
        TRegInfo::SetUserRegInfo(false);
    if (!autoRunSaved)
        result.Failed << QStringLiteral("ChkAutoRun");
    if (!folderMade)
        result.Failed << QStringLiteral("EdtReceivedFolder");
    for (const QString& control : UnsavedSettings(result.Save.UserValues)) {
        // The folder can fail twice, once in creation and once in the read-back, but is listed
        // once.
        if (!result.Failed.contains(control))
            result.Failed << control;
    }
    if (!result.Failed.isEmpty()) {
        LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("TFrmSetting not saved: ") +
                                                    result.Failed.join(QStringLiteral(", ")));
    }
    return result;
}

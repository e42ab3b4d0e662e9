#pragma once
// "확인" of the settings window without the window: the controls into MyInfo, the autostart
// entry, the received-files folder and both groups of hive values written, and each written
// value read back, so that a setting that did not reach the disk is named.

#include "uSettingRules.h"

#include <QStringList>

// The autostart entry's name.
inline const QString AutoRunName = QStringLiteral("Zephlor");

struct TSettingSaveResult {
    TSettingSave Save;
    QStringList Failed;  // control names whose setting could not be saved
};

TSettingSaveResult SaveSettings(const TSettingValues& values, const TSettingContext& context,
                                bool loggedOnNow, const QString& programPath);

// The controls whose hive value differs from MyInfo (a value missing counts as different);
// per-user values only with userValues.
QStringList UnsavedSettings(bool userValues);

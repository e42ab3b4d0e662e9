#pragma once
// The browser runtime's settings for a test suite: its cache and user data kept in folders.

#include "uDCEF3.h"

#include <QTemporaryDir>

inline TCefRuntimeSettings TestRuntimeSettings(const QTemporaryDir& folders) {
    TCefRuntimeSettings settings;
    settings.CachePath = folders.filePath(QStringLiteral("cache"));
    settings.UserDataPath = folders.filePath(QStringLiteral("udata"));
    return settings;
}

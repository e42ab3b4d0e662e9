#pragma once
// A private world for settings tests: hives, home and XDG folders in a temporary folder, and
// the product records back at their start values.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

#include "uGlobal.h"
#include "uProductInfo.h"

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const QByteArray root = dir_.path().toUtf8();
        setenv("NEMRIX_HKCU_PATH", root + "/HKCU.db", 1);
        setenv("NEMRIX_HKLM_PATH", root + "/HKLM.db", 1);
        setenv("HOME", root, 1);
        setenv("XDG_CONFIG_HOME", root + "/config", 1);
        setenv("XDG_DATA_HOME", root + "/data", 1);
        setenv("XDG_DOCUMENTS_DIR", root + "/Documents", 1);
        QDir(dir_.path()).mkpath(QStringLiteral("Documents"));
        AppInfo.AppFolderName = QStringLiteral("Zephlor");
        AppInfo.ExePath = dir_.path() + u'/';
        ProductInstallInfo = TProductInstallInfo{};
        MyInfo = TMyInfo{};
    }

    QString path(const QString& relative) const { return dir_.filePath(relative); }

    QTemporaryDir dir_;
};

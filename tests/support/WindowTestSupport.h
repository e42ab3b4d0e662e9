#pragma once
// Helpers of the real-window tests: a private hive, waiting on the window manager, driving the
// pointer, and pictures of windows in the build folder.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "XvfbTestMain.h"

namespace windowtest {

// Hives, home and XDG folders in a fresh folder, before the application starts.
inline void UsePrivateSettings() {
    const std::string root =
        (std::filesystem::temp_directory_path() / ("nemrix-forms-" + std::to_string(::getpid())))
            .string();
    std::filesystem::create_directories(root + "/Documents");
    ::setenv("NEMRIX_HKCU_PATH", (root + "/HKCU.db").c_str(), 1);
    ::setenv("NEMRIX_HKLM_PATH", (root + "/HKLM.db").c_str(), 1);
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
}

inline const std::string& TestDisplay() {
    return testsupport::CurrentXvfb().display();
}

inline unsigned long ActiveWindow() {
    return testsupport::ReadWindowState(TestDisplay()).active;
}

// Shown, mapped by the window manager and active when it asked to be.
inline bool ShowAndWait(QWidget& window) {
    window.show();
    return QTest::qWaitForWindowExposed(&window, 30000);
}

inline bool WaitActive(const QWidget& window, int timeoutMs = 30000) {
    return QTest::qWaitFor([&] { return ActiveWindow() == window.winId(); }, timeoutMs);
}

// The pointer, at from, moved to to in steps, as a hand moves it.
inline void Glide(testsupport::XTestPointer& pointer, QPoint from, QPoint to) {
    for (int step = 1; step <= 10; ++step) {
        const QPoint at = from + (to - from) * step / 10;
        pointer.moveTo(at.x(), at.y());
        QTest::qWait(20);
    }
}

// A press at from, a drag in steps to to, and the release: what a user's hand does.
inline void Drag(testsupport::XTestPointer& pointer, QPoint from, QPoint to) {
    pointer.moveTo(from.x(), from.y());
    QTest::qWait(50);
    pointer.press();
    QTest::qWait(100);
    Glide(pointer, from, to);
    QTest::qWait(100);
    pointer.release();
    QTest::qWait(200);
}

// What the screen shows of window, as a person would see it.
inline QImage Grab(const QWidget& window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect g = window.geometry();
    return screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
}

// build/screenshots/<relative>.png; its folder is made.
inline QString ScreenshotPath(const QString& relative) {
    const QString path =
        QStringLiteral(NEMRIX_SCREENSHOT_DIR "/") + relative + QStringLiteral(".png");
    QDir().mkpath(QFileInfo(path).path());
    return path;
}

}  // namespace windowtest

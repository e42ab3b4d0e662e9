/*
 * Puts the launcher window through its progress, notice and wait pages without a display and
 * checks what a user would read there. Progress counters and a status text are handed to the
 * window, and the visible labels are then collected and compared with the Korean texts. Each page
 * test needs the one application object before a widget is built. A last test reads the built
 * launcher program itself to see which Qt libraries it names.
 */
#include "uFrmLaucher.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>

namespace {

QApplication& App() {
    // QApplication keeps references to argc and argv for its whole life, so all three are static
    // like the application.
    static int argc = 1;
    static char name[] = "launcher_test";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication application(argc, argv);
    return application;
}

QStringList LabelTexts(const QWidget& window) {
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        // The window is never shown, so isVisible would be false throughout; isVisibleTo leaves
        // out just the labels that are hidden inside the window.
        if (label->isVisibleTo(&window)) {
            texts << label->text();
        }
    }
    return texts;
}

TEST(FrmLaucher, ShowsTheRunsProgressInAFixed300By200Window) {
    App();
    TFrmLaucher window;
    window.ShowProgressPage();
    EXPECT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(window.DirectName(), "app-launcher:0");

    TUpdateProgress progress;
    progress.Begin(2);
    progress.Received(0, 100, 100);
    progress.Unpacked(0);
    // Entry 0 is finished at 110 of 220, and 1 of 2 bytes adds 50: 160 / 220 is 72.7, shown as
    // 73%.
    progress.Received(1, 1, 2);
    window.SetProgress(progress);
    window.SetStatus(QStringLiteral("파일 다운로드 중 : client.zip"));
    const QStringList texts = LabelTexts(window);
    EXPECT_TRUE(texts.contains(QStringLiteral("전체 진행률 : 73%")))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("파일 다운로드 중 : client.zip")));
    EXPECT_TRUE(texts.contains(QStringLiteral("취소")));
    const auto bars = window.findChildren<QProgressBar*>();
    ASSERT_FALSE(bars.isEmpty());

    window.ShowCompleteNotice();
    EXPECT_TRUE(LabelTexts(window).contains(QStringLiteral("잠시만 기다려주세요")));
    QDir().mkpath(NEMRIX_SCREENSHOT_DIR);
    EXPECT_TRUE(window.grab().save(QStringLiteral(NEMRIX_SCREENSHOT_DIR "/launcher-progress.png")));
    window.ShowWaitPage();
    EXPECT_TRUE(window.grab().save(QStringLiteral(NEMRIX_SCREENSHOT_DIR "/launcher-wait.png")));
}

TEST(FrmLaucher, TheLauncherDoesNotLinkTheBrowserEngine) {
    QFile program(NEMRIX_LAUNCHER);
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    const QByteArray bytes = program.readAll();
    EXPECT_TRUE(bytes.contains("libQt6Widgets.so")) << "the check reads the needed libraries";
    EXPECT_FALSE(bytes.contains("libQt6WebEngine"));
}

}  // namespace

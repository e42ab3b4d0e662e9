#include "uMain.h"
#include "uMainDmHost.h"
#include "uMainFrm.h"
#include "uProductInfo.h"
#include "uRegInfo.h"
#include "uTrayPresence.h"

#include "../common/settings_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A controller and its main window in a private settings world; no browser runtime.
class ControllerTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        Main = new TMain();
        BeforeMainWindow();
        FrmNemrix = new TFrmNemrix();
    }
    // What the settings read at start hold for the window's creation.
    virtual void BeforeMainWindow() {}
    void TearDown() override {
        delete FrmNemrix;
        FrmNemrix = nullptr;
        delete Main;
        Main = nullptr;
    }
};

TEST_F(ControllerTest, TheCloseButtonHidesToTheTrayUnlessItIsSetToEndTheProgram) {
    FrmNemrix->show();
    FrmNemrix->setGeometry(40, 50, 420, 700);
    EXPECT_FALSE(FrmNemrix->close());
    // Where the user left the window is kept, though it only hid.
    bool found = false;
    int width = 0, height = 0;
    TRegInfo::GetFormPositionOnlyReg("app-main", "app-main:0", found, width, height);
    EXPECT_TRUE(found);
    EXPECT_EQ(QSize(width, height), QSize(420, 700));
    // Without a notification area the window only minimises, so it stays reachable.
    const bool trayThere = QSystemTrayIcon::isSystemTrayAvailable();
    EXPECT_EQ(FrmNemrix->isVisible(), !trayThere);
    EXPECT_EQ(FrmNemrix->isMinimized(), !trayThere);
    EXPECT_FALSE(Main->IsTerminating());
    ASSERT_NE(Main->TrayPresence(), nullptr);
    EXPECT_EQ(Main->TrayPresence()->ShownIndex(), 0);  // the logged-out icon from the start

    MyInfo.TerminateOnCloseButton = true;
    FrmNemrix->show();
    EXPECT_TRUE(FrmNemrix->close());
    EXPECT_TRUE(Main->IsTerminating());
}

// The log-in view a user meets: the normal one, without the find-password link, whose refresh
// menu entry has no use before a log-on either.
TEST_F(ControllerTest, TheNormalLogInViewWithoutTheFindPasswordLinkOrTheRefreshEntry) {
    FrmNemrix->show();
    EXPECT_TRUE(FrmNemrix->PnlLoginNormal->isVisible());
    EXPECT_FALSE(FrmNemrix->PnlLoginPKI->isVisible());
    EXPECT_TRUE(FrmNemrix->LblBtnLogin->isVisible());
    EXPECT_TRUE(FrmNemrix->LblAutoLogin->isVisible());
    EXPECT_FALSE(FrmNemrix->LblFindPw->isVisible());
    auto* refresh = FrmNemrix->findChild<QAction*>(QStringLiteral("MuiRefresh"));
    ASSERT_NE(refresh, nullptr);
    EXPECT_FALSE(refresh->isVisible());
    EXPECT_EQ(FrmNemrix->LoginIdEdit(), FrmNemrix->EditLoginID);
}

class CertificateUserTest : public ControllerTest {
protected:
    void BeforeMainWindow() override {
        MyInfo.LoginType = 1;
        MyInfo.UserID = QStringLiteral("kim");
    }
};

// A certificate user meets the certificate view: its two labels, the id and the log-in button.
TEST_F(CertificateUserTest, TheLogInViewIsTheCertificateOneWithItsLabelsIdAndButton) {
    FrmNemrix->show();
    EXPECT_FALSE(FrmNemrix->PnlLoginNormal->isVisible());
    ASSERT_TRUE(FrmNemrix->PnlLoginPKI->isVisible());
    for (QWidget* control :
         std::initializer_list<QWidget*>{FrmNemrix->LblLoginPKIInfo, FrmNemrix->EditLoginIDPKI,
                                         FrmNemrix->LblBtnLogin, FrmNemrix->LblLoginPKIWeb}) {
        EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
        EXPECT_TRUE(FrmNemrix->PnlLoginPKI->isAncestorOf(control));
    }
    EXPECT_EQ(FrmNemrix->EditLoginIDPKI->text(), "kim");
    EXPECT_EQ(FrmNemrix->LoginIdEdit(), FrmNemrix->EditLoginIDPKI);
    EXPECT_EQ(FrmNemrix->focusWidget(), FrmNemrix->EditLoginIDPKI);
}

TEST_F(ControllerTest, TheIdleWatchTurnsTheTrayToAutoAwayAndBack) {
    MyInfo.LoginState = lsLoggedOn;
    TMainDataModuleHost host;
    host.SetSubStatusAutoAway(true);
    EXPECT_TRUE(MyInfo.IsIdleForMobileNotify);
    EXPECT_EQ(Main->TrayPresence()->ShownIndex(), 4);
    host.SetSubStatusAutoAway(false);
    EXPECT_FALSE(MyInfo.IsIdleForMobileNotify);
    EXPECT_EQ(Main->TrayPresence()->ShownIndex(), 2);
}

TEST_F(ControllerTest, ParamWorkSetsTheOneTimeLogInOnlyForAnotherUser) {
    EXPECT_TRUE(Main->ParamWork({"/opt/nemrix", "/NEMRIX_LOGIN", "ACME.Kim", "/auth_nonce", "N"}));
    EXPECT_TRUE(MyInfo.TempOnly);
    EXPECT_EQ(MyInfo.CompanyCode, "ACME");
    EXPECT_EQ(MyInfo.UserID, "Kim");  // values keep their case
    EXPECT_EQ(MyInfo.TempOnlyInfo1, "/auth_nonce");
    EXPECT_EQ(MyInfo.TempOnlyInfo2, "N");
    EXPECT_EQ(MyInfo.TempOnlyInfo3, "");

    // The same user logged on already: nothing changes.
    MyInfo.TempOnly = false;
    MyInfo.LoginState = lsLoggedOn;
    EXPECT_TRUE(Main->ParamWork({"/opt/nemrix", "/nemrix_login", "ACME.Kim", "other"}));
    EXPECT_FALSE(MyInfo.TempOnly);
    // An empty id: nothing either.
    EXPECT_TRUE(Main->ParamWork({"/opt/nemrix", "/nemrix_login"}));
    EXPECT_FALSE(MyInfo.TempOnly);

    EXPECT_TRUE(Main->ParamWork({"/opt/nemrix"}));
    EXPECT_TRUE(Main->ParamWork({"/opt/nemrix", "/nemrix_show"}));
    EXPECT_FALSE(Main->IsTerminateByParamWork());
    EXPECT_FALSE(Main->ParamWork({"/opt/nemrix", "/nemrix_uninstall"}));
    EXPECT_TRUE(Main->IsTerminateByParamWork());
}

TEST_F(ControllerTest, TheModalLockKeepsTheTagAndTheUnlockTakesFilesOnlyForTagsZeroAndOne) {
    FrmNemrix->show();
    Main->ModalLock(QString("257"));
    EXPECT_EQ(MyInfo.ModalLockTag, 1);
    EXPECT_FALSE(FrmNemrix->isEnabled());
    Main->ModalUnlock(QString("/tmp/a.txt\r\n/tmp/b c.txt"));
    EXPECT_EQ(MyInfo.ModalLockTag, -1);
    EXPECT_TRUE(FrmNemrix->isEnabled());
    EXPECT_EQ(MyInfo.OpenFileDialogFileNames, (QStringList{"/tmp/a.txt", "/tmp/b c.txt"}));

    Main->ModalLock(QString("2"));
    Main->ModalUnlock(QString("/tmp/other.txt"));
    EXPECT_EQ(MyInfo.OpenFileDialogFileNames, (QStringList{"/tmp/a.txt", "/tmp/b c.txt"}));

    // Not a number: logged, the tag stays as it was.
    Main->ModalLock(QString("x"));
    EXPECT_EQ(MyInfo.ModalLockTag, -1);
    Main->ModalUnlock(std::nullopt);
}

TEST_F(ControllerTest, BoxesShowOneAtATimeAndOnlyTheFirstTerminateBoxEndsTheProgram) {
    int shown = 0;
    int mostAtOnce = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        int open = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                ++open;
            }
        }
        mostAtOnce = std::max(mostAtOnce, open);
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++shown;
            // Another thread's box arrives while this one is open: it must wait its turn.
            if (shown == 1) {
                Main->ThreadMessageBox("c", "while open");
            }
            box->accept();
        }
    });
    closer.start(20);
    Main->ThreadMessageBoxTerminate("c", "first");
    Main->ThreadMessageBoxTerminate("c", "second");
    Main->ThreadMessageBox("c", "plain");
    for (int i = 0; i < 200 && shown < 3; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(shown, 3);  // first terminate, plain, the one queued while open
    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_TRUE(Main->IsTerminating());
}

// The expired logs are deleted beside the start-up: gone once the controller has gone, while a
// recent log stays.
class StartTest : public SettingsTest {};

TEST_F(StartTest, ExpiredLogsAreDeletedAndRecentOnesKept) {
    AppInfo.DocumentsPath = path(QStringLiteral("Documents/Zephlor/"));
    AppInfo.LogSubFolder = QStringLiteral("log/nemrix");
    const QString folder = AppInfo.DocumentsPath + AppInfo.LogSubFolder;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto& [name, lastWrite] : {std::pair{"EVENT-expired.log", now.addDays(-30)},
                                          std::pair{"EVENT-recent.log", now.addDays(-1)}}) {
        QFile file(folder + u'/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("line\r\n") > 0 && file.flush());
        ASSERT_TRUE(file.setFileTime(lastWrite, QFileDevice::FileModificationTime));
    }

    delete new TMain();

    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/EVENT-expired.log")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/EVENT-recent.log")));
}

// The system information of the start line: every field in its place, the processor with its
// count, name and identifier.
TEST(SystemInformationText, HoldsEveryFieldInOrder) {
    const QStringList lines = TMain::GetSystemInfoToString().split(QStringLiteral("\r\n"));
    QStringList names;
    for (const QString& line : lines) {
        names << line.section(QStringLiteral(": "), 0, 0);
    }
    EXPECT_EQ(names, (QStringList{"ComputerName", "CurrentUserName", "CurrentLocale",
                                  "SystemDefaultLangID", "SystemDefaultLang", "OS", "IP",
                                  "IEVersion", "Memory", "CPU", "MAC"}));
    bool number = false;
    lines.value(3).section(QStringLiteral(": "), 1).toInt(&number);
    EXPECT_TRUE(number) << lines.value(3).toStdString();
    const QStringList cpu = lines.value(9).section(QStringLiteral(": "), 1).split(" | ");
    ASSERT_EQ(cpu.size(), 3) << lines.value(9).toStdString();
    EXPECT_GT(cpu[0].toInt(), 0);
    EXPECT_FALSE(cpu[1].isEmpty());
    EXPECT_FALSE(cpu[2].isEmpty());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The page's file functions from a real page of the client's main browser on a real display:
// the desktop's opener and its default applications are stand-ins that record their arguments,
// programs record what they were started with, and the dialogs are answered with the display's
// keyboard.

#include "PageWindowFixture.h"
#include "uRegInfo.h"

#include <QFile>
#include <QTextStream>

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Puts a recording opener in front of the desktop's own through the environment, which the
// programs started by the client inherit. The variables belong to the whole process, so TearDown
// puts them back.
class FileCalls : public PageWindowTest {
protected:
    void SetUp() override {
        PageWindowTest::SetUp();
        QDir().mkpath(path("bin"));
        QDir().mkpath(MyInfo.ReceivedFileFolder);
        // The desktop's opener, and its default application for texts and for folders: one line
        // with the number of arguments, then each argument.
        opened = path("opened.txt");
        // The script appends, so the file holds the opens of the whole test in order. The leading
        // count tells one argument with a space in it from two arguments.
        WriteScript(path("bin/xdg-open"),
                    "printf '%s\\n' \"$#\" \"$@\" >> '" + opened.toUtf8() + "'\n");
        // Registers the same recorder as an application, so an open that goes by file type instead
        // of by xdg-open ends up in the same file.
        WriteFile(path("data/applications/recorder.desktop"),
                  "[Desktop Entry]\nType=Application\nName=recorder\n"
                  "MimeType=text/plain;inode/directory;\nExec=" +
                      path("bin/xdg-open").toUtf8() + " %f\n");
        WriteFile(path("config/mimeapps.list"),
                  "[Default Applications]\ntext/plain=recorder.desktop\n"
                  "inode/directory=recorder.desktop\n");
        // The bin folder goes in front of the old PATH: the recorder wins over a real xdg-open,
        // while other commands are still found.
        for (const auto& [name, value] :
             {std::pair{"PATH", path("bin").toUtf8() + ':' + qgetenv("PATH")},
              std::pair{"XDG_DATA_HOME", path("data").toUtf8()},
              std::pair{"XDG_CONFIG_HOME", path("config").toUtf8()}}) {
            // Unset is kept apart from empty, so that TearDown can remove a variable that was not
            // there before.
            savedEnvironment.emplace_back(name, qEnvironmentVariableIsSet(name)
                                                    ? std::optional(qgetenv(name))
                                                    : std::nullopt);
            qputenv(name, value);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : savedEnvironment) {
            // The casts give both branches the type void, which the conditional operator needs
            // here.
            value ? (void)qputenv(name, *value) : (void)qunsetenv(name);
        }
        PageWindowTest::TearDown();
    }

    // A failed open is reported as a fatal failure but leaves only this helper; the test's body
    // goes on.
    static void WriteFile(const QString& file, const QByteArray& content) {
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    static void WriteScript(const QString& file, const QByteArray& body) {
        WriteFile(file, "#!/bin/sh\n" + body);
        // Adds the owner's execute right to the rights the file already has, since a newly written
        // file lacks it.
        QFile(file).setPermissions(QFile(file).permissions() | QFile::ExeOwner);
    }
    // A missing file gives no lines, just like an opener that has not run yet, so callers can poll
    // without checking first.
    static QStringList Lines(const QString& file) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // Waits until the opener has written lines lines; what it wrote, one line after another.
    std::string Opened(int lines) {
        (void)QTest::qWaitFor([&] { return Lines(opened).size() >= lines; }, 10000);
        // A timeout is not reported here. The caller gets whatever was written, and its comparison
        // then shows the difference.
        return Lines(opened).join(u'|').toStdString();
    }
    static std::string Joined(const QStringList& lines) { return lines.join(u'|').toStdString(); }
    // A call after the others has run: everything queued before it has run too.
    void Drain() {
        // Relies on the page's calls being handled in order. It says nothing about programs those
        // calls started, which may still be running.
        Call("pcFuncSetClientCode('drained')");
        ASSERT_TRUE(QTest::qWaitFor([] { return MyInfo.ClientCode == "drained"; }, 10000));
        // Cleared so that a second Drain waits for its own call and not for the value left by this
        // one.
        MyInfo.ClientCode.clear();
    }

    QString opened;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> savedEnvironment;
};

TEST_F(FileCalls, DocumentsOpenWithTheDesktopAndProgramsAreNeverRunOnlyShown) {
    const QString folder = path("docs");
    const QString document = folder + "/report.txt";
    WriteFile(document, "not a program");
    const QString ran = path("ran.txt");
    const QString program = folder + "/tool.sh";
    WriteScript(program, "touch '" + ran.toUtf8() + "'\n");
    const QString launcher = folder + "/app.desktop";
    WriteFile(launcher, "[Desktop Entry]\n");

    Call(QStringLiteral("pcFuncOpenShell(%1)").arg(JsString(document)));
    // One open makes two lines: the count 1 and the path.
    EXPECT_EQ(Opened(2), Joined({"1", document}));

    // The third and fourth paths both lead to the document that just opened, so it is their form
    // that is refused and not the file.
    Call(QStringLiteral("pcFuncOpenShell(%1); pcFuncOpenShell(%2); pcFuncOpenShell(%3); "
                        "pcFuncOpenShell('docs/report.txt')")
             .arg(JsString(program), JsString(launcher), JsString(folder + "/../docs/report.txt")));
    Drain();
    // Each program's folder is shown instead; the relative and the ".." paths open nothing.
    EXPECT_EQ(Opened(6), Joined({"1", document, "1", folder, "1", folder}));
    // A program started by mistake would run as a process of its own, so it gets a moment to leave
    // its mark before the check that there is none.
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(ran));

    Call("pcFuncOpenFileFolder()");
    // The record is not emptied between steps: four opens at two lines each make eight.
    EXPECT_EQ(Opened(8),
              Joined({"1", document, "1", folder, "1", folder, "1", MyInfo.ReceivedFileFolder}));
}

TEST_F(FileCalls, OnlyTheTablesProgramsRunAndWithTheirOwnParameters) {
    const QString savedInstall = AppInfo.ExePath;
    // The trailing slash matters, because the paths below are appended directly.
    AppInfo.ExePath = path("install/");
    const QString record = path("args.txt");
    const QString server = AppInfo.ExePath + "plugin/Rovinta/PluginServer/RovintaServer";
    WriteScript(server, "printf '%s\\n' \"$@\" >> '" + record.toUtf8() + "'\n");
    const QString launcher = AppInfo.ExePath + "launcher";
    WriteScript(launcher, "touch '" + record.toUtf8() + ".launcher'\n");

    // Three calls, of which one may start something: the launcher is refused although it lies in
    // the install folder, and the server is refused with the extra -x but runs with /stop alone.
    Call(QStringLiteral("pcFuncOpenShellWithParam(%1, '-platformpluginpath /tmp -platform x'); "
                        "pcFuncOpenShellWithParam(%2, '/stop -x'); "
                        "pcFuncOpenShellWithParam(%2, '/stop')")
             .arg(JsString(launcher), JsString(server)));
    // The permitted call comes last, so once its line is there the two before it have had their
    // turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Lines(record).isEmpty(); }, 10000));
    Drain();
    QTest::qWait(300);
    EXPECT_EQ(Joined(Lines(record)), "/stop");
    EXPECT_FALSE(QFile::exists(record + ".launcher"));
    AppInfo.ExePath = savedInstall;
}

TEST_F(FileCalls, AFileIsShownInItsFolder) {
    // No file manager answers on this bus: its folder opens.
    const QString file = MyInfo.ReceivedFileFolder + "/got.txt";
    WriteFile(file, "");
    Call(QStringLiteral("pcFuncSelectFileInFolder(%1); pcFuncSelectFileInFolder(%2)")
             .arg(JsString(file), JsString(MyInfo.ReceivedFileFolder + "/missing.txt")));
    Drain();
    // Two lines are one open, so the missing file did not open the folder a second time.
    EXPECT_EQ(Opened(2), Joined({"1", MyInfo.ReceivedFileFolder}));
}

TEST_F(FileCalls, TheFolderChooserChangesTheReceivedFolderAndSavesIt) {
    const QString chosen = path("new-received");
    QDir().mkpath(chosen);
    ASSERT_TRUE(windowtest::ShowAndWait(*FrmNemrix));
    QString title;
    // Set up before the call, because the dialog is answered while it is open. The title is copied
    // out for a check after the dialog has gone.
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        // The keys go to whichever window has the focus, so nothing is typed until the dialog has
        // it.
        if (windowtest::WaitActive(*dialog)) {
            TypeAndEnter(chosen);
        }
    });
    Call("pcFuncChangeFileFolder()");
    ASSERT_TRUE(QTest::qWaitFor([&] { return MyInfo.ReceivedFileFolder == chosen; }, 10000));
    EXPECT_EQ(title, QStringLiteral("받은 파일을 저장할 폴더를 선택하세요."));

    // It was saved: read back from the hive.
    MyInfo.ReceivedFileFolder = path("received");
    // The field was just set to another folder, so the chosen one can only come back from the
    // stored settings.
    TRegInfo::GetCommonRegInfo();
    EXPECT_EQ(MyInfo.ReceivedFileFolder, chosen);
}

TEST_F(FileCalls, ATextIsSavedWhereTheUserChoosesAsUtf16Lines) {
    ASSERT_TRUE(windowtest::ShowAndWait(*FrmNemrix));
    const QString target = path("chosen/saved.txt");
    QDir().mkpath(path("chosen"));
    QString proposed;
    bool mainDisabled = false;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        proposed = dialog->directory().absolutePath();
        mainDisabled = !FrmNemrix->isEnabled();
        QTest::qWait(300);
        dialog->grab().save(windowtest::ScreenshotPath("client/save-text-dialog"));
        if (windowtest::WaitActive(*dialog)) {
            // Selects the proposed name, so that typing replaces it instead of adding to it.
            Xdotool({"key", "ctrl+a"});
            TypeAndEnter(target);
        }
    });
    // The proposed name keeps only the page's file name, in the received folder.
    Call("pcFuncSaveText('app-main:0', '..\\\\..\\\\memo.txt', 'a\\nb')");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(target); }, 10000));
    EXPECT_EQ(proposed, MyInfo.ReceivedFileFolder);
    EXPECT_TRUE(mainDisabled);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The mark FF FE, then six characters of two bytes each: 2 + 12 = 14. The length is given
    // because the text holds zero bytes, and the literal is split because the letter a would
    // otherwise be read as part of the \xFE escape. The page's single line feed became CR LF, and
    // the last line got one too.
    EXPECT_EQ(saved.readAll(), QByteArray("\xFF\xFE"
                                          "a\0\r\0\n\0b\0\r\0\n\0",
                                          14));
    EXPECT_TRUE(QTest::qWaitFor([] { return FrmNemrix->isEnabled(); }, 5000));
    // The folder remembered is the one the user chose, not the one proposed.
    EXPECT_EQ(ChromiumInfo->Downloads()->LastSaveFolder(), path("chosen"));
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] {
        windowtest::UsePrivateSettings();
        // No file manager on a session bus: showing a file opens its folder.
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    });
}

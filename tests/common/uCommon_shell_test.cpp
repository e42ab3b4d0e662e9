/*
 * Starts programs, addresses, files and browsers through the desktop helpers and checks exactly
 * which arguments arrive. Instead of real applications the tests put small recorder scripts first
 * on PATH; each writes its arguments to a file beside itself, and RecordedArguments waits for that
 * file and reads it back. A missing record therefore stands for a program that was not started.
 * The autostart tests use the same temporary directory as configuration home, so entries are
 * written and removed there.
 */
#include "uCommon_shell.h"
#include "uCommon_autorun.h"
#include "uCommon_browser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <stdexcept>

namespace {

// Programs on a private PATH that write their arguments, one a line, to a file.
class RecordingPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        // The private directory goes in front of the old PATH instead of replacing it: recorders
        // win over installed programs of the same name, while the mv they call is still found.
        savedPath_ = qgetenv("PATH");
        qputenv("PATH", (dir_.path() + ":" + savedPath_).toUtf8());
        // Both the user's and the machine's configuration folders move into the temporary
        // directory, so autostart entries of the real desktop are neither read nor changed.
        qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", dir_.filePath("system").toUtf8());
    }
    void TearDown() override { qputenv("PATH", savedPath_); }

    // Makes an executable script called name. The script finds its record through $0, so a copy of
    // it under another path records beside the copy.
    QString MakeRecorder(const QString& name) {
        const QString path = dir_.filePath(name);
        QFile script(path);
        script.open(QIODevice::WriteOnly);
        // Written aside and renamed: the record appears whole or not at all.
        script.write(
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.part\"\n"
            "mv \"$0.args.part\" \"$0.args\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // The arguments the recorder got; waits for the started process to write them.
    static QStringList RecordedArguments(const QString& recorder) {
        // Waits up to 1000 times 10 ms, about ten seconds, and gives an empty list if no record
        // appears. Empty arguments are dropped by the split, so a test cannot see them here.
        QFile record(recorder + ".args");
        for (int attempt = 0; attempt < 1000 && !record.exists(); ++attempt) {
            usleep(10000);
        }
        record.open(QIODevice::ReadOnly);
        return QString::fromUtf8(record.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir_;
    QByteArray savedPath_;
};

TEST_F(RecordingPrograms, ProgramGetsItsParametersAsSeparateArgumentsWithoutAShell) {
    const QString program = MakeRecorder("tool");
    // Double quotes group words and are removed, as in "Kim Min"; single quotes, semicolons and $(
    // ) are ordinary characters. So "$(touch x)" breaks at its space into two arguments.
    ASSERT_TRUE(TCommonClass::OpenFile(program, R"(/login "Kim Min" a;b $(touch x) 'q')"));
    EXPECT_EQ(RecordedArguments(program),
              QStringList({"/login", "Kim Min", "a;b", "$(touch", "x)", "'q'"}));
    // A shell would have run touch and left a file x in the current directory.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("x")));
}

TEST_F(RecordingPrograms, ElevatedStartRunsOnlyWhereTheRightsAlreadyAre) {
    const QString program = MakeRecorder("installer");
    // The expected outcome depends on who runs the test: without root the call must throw before
    // the program starts, with root it starts the program directly and throws for a missing one.
    if (geteuid() != 0) {
        EXPECT_THROW(TCommonClass::RunAsAdmin(nullptr, program, "/update"), std::runtime_error);
        EXPECT_FALSE(QFileInfo::exists(program + ".args"));
        return;
    }
    TCommonClass::RunAsAdmin(nullptr, program, "/update \"C:/a b\"");
    EXPECT_EQ(RecordedArguments(program), QStringList({"/update", "C:/a b"}));
    EXPECT_THROW(TCommonClass::RunAsAdmin(nullptr, dir_.filePath("missing"), ""),
                 std::runtime_error);
}

TEST_F(RecordingPrograms, OnlyWebAddressesAndExistingPathsAreOpened) {
    // One recorder serves all three refusals, so a single check for its record covers them.
    // "--help" stands for text that the opener would take as an option.
    const QString opener = MakeRecorder("xdg-open");
    EXPECT_FALSE(TCommonClass::OpenFile("file:///etc/passwd"));
    EXPECT_FALSE(TCommonClass::ShellOpen(nullptr, "javascript:alert(1)"));
    EXPECT_FALSE(TCommonClass::ShellOpen(nullptr, "--help"));
    EXPECT_FALSE(QFileInfo::exists(opener + ".args"));

    // The address is encoded before it is handed over: the space becomes %20 and each quote %22,
    // which leaves one argument without characters that could split it.
    ASSERT_TRUE(TCommonClass::ShellOpen(nullptr, "https://example.com/a b?x=\"1\""));
    EXPECT_EQ(RecordedArguments(opener), QStringList({"https://example.com/a%20b?x=%221%22"}));
}

TEST_F(RecordingPrograms, AnAddressNeverRunsAFileOfTheSameName) {
    const QString opener = MakeRecorder("xdg-open");
    // "https://host/run" read as a path is "./https:/host/run".
    ASSERT_TRUE(QDir(dir_.path()).mkpath("https:/host"));
    // The lookalike is itself a recorder, so running it by mistake would leave a record beside it,
    // which the last check looks for.
    const QString lookalike = dir_.filePath("https:/host/run");
    ASSERT_TRUE(QFile::copy(opener, lookalike));
    const QString saved = QDir::currentPath();
    // The address resolves to the lookalike only as a relative path from this directory. Results
    // are collected in locals and checked after the old directory is back.
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    const bool shellOpened = TCommonClass::ShellOpen(nullptr, "https://host/run");
    const QStringList shellArgs = RecordedArguments(opener);
    // Without this removal the next RecordedArguments would return at once with the arguments of
    // the first start.
    QFile::remove(opener + ".args");
    const bool urlOpened = TCommonClass::OpenUrl("https://host/run");
    const QStringList urlArgs = RecordedArguments(opener);
    // Three spellings of the lookalike's path must be refused: with a single slash after the
    // scheme, absolute, and as a file address. One success is enough to make pathOpened true.
    const bool pathOpened = TCommonClass::OpenUrl("https:/host/run") ||
                            TCommonClass::OpenUrl(lookalike) ||
                            TCommonClass::OpenUrl("file://" + lookalike);
    QDir::setCurrent(saved);
    EXPECT_TRUE(shellOpened);
    EXPECT_EQ(shellArgs, QStringList({"https://host/run"}));
    EXPECT_TRUE(urlOpened);
    EXPECT_EQ(urlArgs, QStringList({"https://host/run"}));
    EXPECT_FALSE(pathOpened);
    EXPECT_FALSE(QFileInfo::exists(lookalike + ".args"));
}

// A file opened as a type goes to the desktop's application for that type as one argument, and
// is never run, even when it has become a program.
TEST_F(RecordingPrograms, AFileOpenedAsATypeGoesToItsApplicationAndIsNeverRun) {
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME"), savedDirs = qgetenv("XDG_DATA_DIRS");
    // The desktop entries are looked up below these folders, so the viewer made here is the one
    // candidate for text/plain, whatever is installed on the machine.
    qputenv("XDG_DATA_HOME", dir_.filePath("data").toUtf8());
    qputenv("XDG_DATA_DIRS", dir_.filePath("share").toUtf8());
    const QString viewer = MakeRecorder("viewer");
    QDir().mkpath(dir_.filePath("data/applications"));
    QFile entry(dir_.filePath("data/applications/viewer.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // The %f is where the file path goes, and viewer has no folder, so it is found through PATH.
    entry.write("[Desktop Entry]\nType=Application\nMimeType=text/plain;\nExec=viewer --view %f\n");
    entry.close();
    // The document is an executable recorder with a space in its name: running it would leave a
    // record, and splitting its name would show in the viewer's arguments.
    const QString notes = MakeRecorder("my notes.txt");

    const bool opened = TCommonClass::OpenAs(notes, "text/plain");
    const QStringList given = RecordedArguments(viewer);
    const bool openedWithout = TCommonClass::OpenAs(notes, "image/png");
    qputenv("XDG_DATA_HOME", savedHome);
    qputenv("XDG_DATA_DIRS", savedDirs);
    EXPECT_TRUE(opened);
    EXPECT_EQ(given, QStringList({"--view", notes}));
    EXPECT_FALSE(openedWithout) << "no application for the type";
    EXPECT_FALSE(QFileInfo::exists(notes + ".args"));
}

TEST_F(RecordingPrograms, WithoutAFileManagerServiceTheFolderIsOpened) {
    // The address names a socket that does not exist, so no file manager can be asked over the bus
    // and the call has to fall back to xdg-open.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir_.filePath("no-bus")).toUtf8());
    const QString opener = MakeRecorder("xdg-open");
    const QString file = dir_.filePath("shown dir/report.txt");
    QDir().mkpath(QFileInfo(file).path());
    // The temporary QFile creates an empty file and closes it again at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);

    TCommonClass::ShowInExplorer(dir_.filePath("missing.txt"));
    EXPECT_FALSE(QFileInfo::exists(opener + ".args"));
    TCommonClass::ShowInExplorer(file);
    // The fallback opens the containing folder and not the file, and the space in "shown dir" must
    // not split it.
    EXPECT_EQ(RecordedArguments(opener), QStringList({dir_.filePath("shown dir")}));
}

TEST_F(RecordingPrograms, BrowsersGetTheAddressAsOneArgument) {
    // Edge may really be installed on the machine, so the check fails only when it is found inside
    // the private directory, where no such recorder was made.
    EXPECT_FALSE(TCommonClass::IsEdgeInstalled() &&
                 QStandardPaths::findExecutable("microsoft-edge").startsWith(dir_.path()));
    const QString chrome = MakeRecorder("google-chrome");
    EXPECT_TRUE(TCommonClass::IsChromeInstalled());
    // Text that starts with dashes would reach the browser as a command line option, so it has to
    // be refused before the start, like an address that is not a web address.
    EXPECT_FALSE(TCommonClass::OpenUrlInChrome("--renderer-cmd-prefix=/bin/evil"));
    EXPECT_FALSE(TCommonClass::OpenUrlInChrome("file:///etc/passwd"));
    ASSERT_TRUE(TCommonClass::OpenUrlInChrome("http://h/p?q=a b"));
    EXPECT_EQ(RecordedArguments(chrome), QStringList({"http://h/p?q=a%20b"}));
}

TEST_F(RecordingPrograms, ChromiumStandsInForChrome) {
    // Where a real Chrome is on PATH, the test could not show that chromium is used in its place.
    if (!QStandardPaths::findExecutable("google-chrome").isEmpty() ||
        !QStandardPaths::findExecutable("google-chrome-stable").isEmpty()) {
        GTEST_SKIP() << "Google Chrome is installed here";
    }
    const QString chromium = MakeRecorder("chromium");
    EXPECT_TRUE(TCommonClass::IsChromeInstalled());
    ASSERT_TRUE(TCommonClass::OpenUrlInChrome("https://h/"));
    EXPECT_EQ(RecordedArguments(chromium), QStringList({"https://h/"}));
}

TEST(DefaultBrowser, DesktopFilesMapExactly) {
    // Names are compared whole: firefox-nightly.desktop begins like a known name yet gives "IE",
    // the same as an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"google-chrome.desktop", "Chrome"}, {"microsoft-edge.desktop", "Edge"},
        {"firefox-esr.desktop", "Firefox"},  {"firefox.desktop", "Firefox"},
        {"opera.desktop", "Opera"},          {"firefox-nightly.desktop", "IE"},
        {"chromium.desktop", "Chrome"},      {"", "IE"},
    };
    for (const auto& [file, name] : cases) {
        EXPECT_EQ(TCommonClass::BrowserNameOfDesktopFile(file), name) << file;
    }
}

TEST_F(RecordingPrograms, AutoRunEntryCarriesTheQuotedProgramPath) {
    // The expected line carries two layers of escaping. Quoting puts a backslash before each
    // quote, dollar and backslash, then the desktop file format doubles every backslash: a quote
    // becomes \\" and one backslash becomes four. A percent sign is doubled because a single one
    // begins a field code.
    const QString exe = R"(/opt/my apps/nem"rix$1\%x)";
    TCommonClass::SetAutoRun("Zephlor", exe, true);
    QFile entry(dir_.filePath("config/autostart/Zephlor.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains(R"(Exec="/opt/my apps/nem\\"rix\\$1\\\\%%x")"));
    EXPECT_TRUE(TCommonClass::IsAutoRun("Zephlor"));

    // Switching autostart off must also remove an entry of the same name from the machine's
    // folder, or the program would still count as started automatically.
    QDir().mkpath(dir_.filePath("system/autostart"));
    QFile machine(dir_.filePath("system/autostart/Zephlor.desktop"));
    machine.open(QIODevice::WriteOnly);
    machine.close();
    TCommonClass::SetAutoRun("Zephlor", exe, false);
    EXPECT_FALSE(QFileInfo::exists(entry.fileName()));
    EXPECT_FALSE(QFileInfo::exists(machine.fileName()));
    EXPECT_FALSE(TCommonClass::IsAutoRun("Zephlor"));

    // Joined to config/autostart, this name would lead one folder up to config/escape.desktop, so
    // nothing may be written there.
    TCommonClass::SetAutoRun("../escape", exe, true);
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("config/escape.desktop")));
}

}  // namespace

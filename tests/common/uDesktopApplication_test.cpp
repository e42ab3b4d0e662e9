// The desktop's default application for a type, found in the user's and the machine's
// mimeapps.list files and desktop entries, and its command line for one file.

#include "uDesktopApplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Redirects the five XDG variables to a temporary folder, so lookups read the files a test writes
// there and not the real desktop's settings. The folder and its contents go when root is
// destroyed, after TearDown has put the environment back.
class DesktopApplication : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
                                 "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"}) {
            // For an unset variable qgetenv gives a null array, for one set to nothing an empty
            // but non-null one. TearDown relies on that difference, so the value has to be kept as
            // it was returned.
            saved.emplace_back(name, qgetenv(name));
        }
        // The config and data folders stand for the user's side, etc and share for the machine's.
        // The tests choose a side by the first part of the path they write.
        qputenv("XDG_CONFIG_HOME", root.filePath("config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", root.filePath("etc").toUtf8());
        qputenv("XDG_DATA_HOME", root.filePath("data").toUtf8());
        qputenv("XDG_DATA_DIRS", root.filePath("share").toUtf8());
        // This name, in lower case, is the prefix of the desktop's own list: Test makes it
        // test-mimeapps.list.
        qputenv("XDG_CURRENT_DESKTOP", "Test");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            // A variable that was unset is removed again rather than set to an empty value, which
            // would be a different state for later tests.
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        }
    }
    // Replaces a file that is already there, so a second Write to the same list drops its earlier
    // entries. The text is on disk on return, because the destructor of file closes it.
    void Write(const QString& relative, const QByteArray& text) {
        const QString path = root.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The extra lines come last and without a new group header, so they still belong to [Desktop
    // Entry]. The id doubles as the program name in Exec.
    void Application(const QString& folder, const QString& id, const QByteArray& types,
                     const QByteArray& more = {}) {
        Write(folder + "/applications/" + id, "[Desktop Entry]\nType=Application\nExec=/bin/" +
                                                  id.toUtf8() + " %f\nMimeType=" + types + "\n" +
                                                  more);
    }
    // Folds "no application" into an empty string, so both outcomes can be compared with one
    // EXPECT_EQ.
    QString Default(const QString& type) {
        const auto found = FindDefaultApplication(type);
        return found ? found->Id : QString();
    }

    QTemporaryDir root;
    std::vector<std::pair<const char*, QByteArray>> saved;
};

TEST_F(DesktopApplication, TheUsersChoiceComesFirstThenTheMachinesThenWhatDeclaresTheType) {
    Application("data", "viewer.desktop", "text/plain;");
    Application("share", "editor.desktop", "text/plain;image/png;");
    Application("share", "browser.desktop", "text/html;text/plain;");
    Application("share", "terminal.desktop", "image/gif;", "Terminal=true\n");
    Application("share", "hidden.desktop", "image/gif;", "Hidden=true\n");
    Write("etc/mimeapps.list", "[Default Applications]\ntext/plain=browser.desktop\n");
    // All three text/plain applications declare the type, viewer.desktop even in the user's own
    // folder, yet the machine's list decides.
    EXPECT_EQ(Default("text/plain"), "browser.desktop");
    // The user's own list, and in it the desktop's own file, come before the machine's.
    Write("config/mimeapps.list",
          "[Default Applications]\ntext/plain=missing.desktop;editor.desktop\n");
    // No entry exists for missing.desktop, so the search moves on to the next id in the same list
    // instead of falling back to the machine's browser.desktop.
    EXPECT_EQ(Default("text/plain"), "editor.desktop");
    Write("config/test-mimeapps.list", "[Default Applications]\ntext/plain=viewer.desktop\n");
    EXPECT_EQ(Default("text/plain"), "viewer.desktop");
    // Without a default: the added associations, then what declares the type, less the removed.
    EXPECT_EQ(Default("image/png"), "editor.desktop");
    // This replaces the user's general list, while test-mimeapps.list stays but names text/plain
    // only. An added association is enough on its own: viewer.desktop does not declare text/html,
    // and still comes before browser.desktop, which does.
    Write("config/mimeapps.list",
          "[Added Associations]\ntext/html=viewer.desktop\n"
          "[Removed Associations]\nimage/png=editor.desktop\n");
    EXPECT_EQ(Default("text/html"), "viewer.desktop");
    // Only editor.desktop declares image/png, so removing that association leaves no candidate.
    EXPECT_EQ(Default("image/png"), "");
    // Applications that need a terminal or are hidden are none.
    EXPECT_EQ(Default("image/gif"), "");
}

TEST_F(DesktopApplication, TheFileIsOneArgumentOfTheCommandLine) {
    // The spaces, semicolon and $(x) would split the name or start commands if a shell read it.
    // Comparing argument lists shows that it stays in one piece.
    const QString file = "/home/u/my notes; rm -rf ~ $(x).txt";
    // In the URL form spaces become %20, while the semicolons, tilde, dollar sign and brackets
    // stay as they are.
    const QString url = "file:///home/u/my%20notes;%20rm%20-rf%20~%20$(x).txt";
    struct Case {
        QString exec;
        QStringList command;
    };
    for (const Case& c : {
             // %f gives the path and %U the URL; with no file code the path is appended. Quotes
             // group words and \" inside them is a literal quote, %i and %c vanish, and %% becomes
             // one percent sign. \s turns into a space before the split, so viewer\s--flag gives
             // two arguments. An unclosed quote or an empty line gives an empty command.
             Case{"viewer %f", {"viewer", file}},
             Case{"viewer --new %U", {"viewer", "--new", url}},
             Case{"viewer", {"viewer", file}},
             Case{"\"/opt/my viewer/bin\" --name \"a \\\"b\\\"\" %F %i %c",
                  {"/opt/my viewer/bin", "--name", "a \"b\"", file}},
             Case{"viewer --percent=100%% %f", {"viewer", "--percent=100%", file}},
             Case{"viewer\\s--flag %f", {"viewer", "--flag", file}},
             Case{"\"unclosed %f", {}},
             Case{"", {}},
         }) {
        EXPECT_EQ(DesktopCommand(c.exec, file), c.command) << c.exec.toStdString();
    }
}

}  // namespace

/*
 * Checks how platform::folders finds a user's folders: documents and desktop from user-dirs.dirs,
 * the base folders from environment variables, and a private runtime folder that must belong to
 * the user alone or be refused. Each test works within a TempUserFolders and changes its files or
 * variables between calls, so the functions have to read them anew and not remember earlier
 * answers. The tests that involve a second user need root and are skipped otherwise.
 */
#include "SpecialFolders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "ForkedChild.h"
#include "TempUserFolders.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::folders;

class SpecialFoldersTest : public ::testing::Test {
protected:
    // Opening the stream truncates the file, so each text fully replaces the one before.
    void writeUserDirs(const std::string& text) {
        std::ofstream(folders_.config() / "user-dirs.dirs") << text;
    }

    TempUserFolders folders_;
};

TEST_F(SpecialFoldersTest, DocumentsAndDesktopFollowUserDirs) {
    struct Case {
        std::string userDirs;
        fs::path documents;
        fs::path desktop;
    };
    const fs::path home = folders_.home();
    // An empty file gives the default names under home. $HOME is expanded, also when it stands
    // alone, and escaped quotes lose their backslashes. In the last case the relative path is
    // ignored and XDG_DOCUMENTS_DIRX must not be taken for XDG_DOCUMENTS_DIR, so the default
    // stays.
    const std::vector<Case> cases{
        {"", home / "Documents", home / "Desktop"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/바탕 화면\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         home / "Dokumente", home / "바탕 화면"},
        {"XDG_DOCUMENTS_DIR=\"/srv/docs\"\nXDG_DESKTOP_DIR=\"$HOME\"\n", "/srv/docs", home},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", home / "My \"Docs\"", home / "Desktop"},
        {"XDG_DOCUMENTS_DIR=\"relative/docs\"\nXDG_DOCUMENTS_DIRX=\"/wrong\"\n", home / "Documents",
         home / "Desktop"},
    };
    for (const auto& [userDirs, expectedDocuments, expectedDesktop] : cases) {
        writeUserDirs(userDirs);
        EXPECT_EQ(documents(), expectedDocuments) << userDirs;
        EXPECT_EQ(desktop(), expectedDesktop) << userDirs;
    }
}

TEST_F(SpecialFoldersTest, BaseFoldersHonourTheirVariables) {
    EXPECT_EQ(localAppData(), folders_.root() / "data");
    EXPECT_EQ(roamingAppData(), folders_.config());
    // A relative value counts as no value, so the result is the same fallback under home as for an
    // unset variable.
    folders_.set("XDG_DATA_HOME", "relative");
    folders_.unset("XDG_CONFIG_HOME");
    EXPECT_EQ(localAppData(), folders_.home() / ".local" / "share");
    EXPECT_EQ(roamingAppData(), folders_.home() / ".config");

    folders_.unset("NEMRIX_COMMON_APPDATA");
    EXPECT_EQ(commonAppData(), "/var/lib");
    folders_.set("NEMRIX_COMMON_APPDATA", folders_.root() / "machine");
    EXPECT_EQ(commonAppData(), folders_.root() / "machine");
}

TEST_F(SpecialFoldersTest, PrivateRuntimeIsMadeOwnerOnly) {
    const fs::path folder = privateRuntime();
    EXPECT_EQ(folder, folders_.runtime());
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(privateRuntimeFile("Zephlor.lock"), folder / "Zephlor.lock");
}

TEST_F(SpecialFoldersTest, PrivateRuntimeIsRefusedWhenOthersCouldUseIt) {
    const fs::path folder = folders_.runtime();
    const fs::path elsewhere = folders_.root() / "elsewhere";
    const std::vector<std::pair<std::string, std::function<void()>>> setups{
        {"open to others",
         [&] {
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0755);
         }},
        {"a link",
         [&] {
             fs::create_directory(elsewhere);
             ::chmod(elsewhere.c_str(), 0700);
             // The link's target is a folder with mode 0700 of the same user, so a check that
             // followed the link would accept it. The link itself has to be noticed.
             fs::create_directory_symlink(elsewhere, folder);
         }},
        {"a file", [&] { std::ofstream(folder) << "x"; }},
    };
    for (const auto& [problem, makeProblem] : setups) {
        // Each setup leaves a different kind of entry at the same path, which must go before the
        // next can be made. For the link, only the link is removed and not its target.
        fs::remove_all(folder);
        makeProblem();
        EXPECT_THROW(privateRuntime(), std::runtime_error) << problem;
    }
}

TEST_F(SpecialFoldersTest, PrivateRuntimeOfAnotherUserIsRefused) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to give a folder away";
    }
    const fs::path folder = folders_.runtime();
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0700);
    // The mode is already 0700, so the foreign owner is the only ground for refusal.
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_THROW(privateRuntime(), std::runtime_error);
}

// Without XDG_RUNTIME_DIR, another user who made /tmp/nemrix-<uid> (and the first fallback) first
// keeps no one from starting: every start of the user takes the same private folder of its own.
TEST_F(SpecialFoldersTest, PrivateRuntimePassesOverAnotherUsersTempFolder) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to act as two users";
    }
    constexpr uid_t user = 64999;  // a uid no account and no other test uses
    const fs::path usual = "/tmp/nemrix-" + std::to_string(user);
    // The first two are taken by root below; the third is the one the user is expected to end up
    // with.
    const std::vector<fs::path> made{usual, usual.string() + "-1", usual.string() + "-2"};
    const auto clean = [&] {
        for (const fs::path& folder : made) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    };
    // Clears leftovers of an interrupted run, which would make create_directory return false.
    clean();
    for (const fs::path& folder : {made[0], made[1]}) {
        ASSERT_TRUE(fs::create_directory(folder));
        ::chmod(folder.c_str(), 0700);
    }
    folders_.unset("XDG_RUNTIME_DIR");
    // Giving up root cannot be undone, so it happens in a child process. Its result tells what
    // failed: 10 the change of user, 11 the wrong folder, 12 a second call with a different
    // answer, 13 a missing note.
    ForkedChild child([&](const ForkedChild::Ready&) {
        // The group goes first, because after setuid the process may no longer change it.
        if (::setgid(user) != 0 || ::setuid(user) != 0) {
            return 10;
        }
        const fs::path first = privateRuntime();
        const std::string note = privateRuntimeNote();
        const bool said =
            note.find("belongs to another user; using " + made[2].string()) != std::string::npos;
        return first != made[2] ? 11 : privateRuntime() != first ? 12 : said ? 0 : 13;
    });
    EXPECT_EQ(child.wait(), 0);
    struct stat info {};
    ASSERT_EQ(::stat(made[2].c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, user);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    clean();
}

// The name must be a single path component, so that the result lies directly in the runtime
// folder.
TEST_F(SpecialFoldersTest, PrivateRuntimeFileTakesOnlyPlainNames) {
    for (const char* name : {"", ".", "..", "../x", "a/b", "/abs"}) {
        EXPECT_THROW(privateRuntimeFile(name), std::runtime_error) << name;
    }
}

}  // namespace

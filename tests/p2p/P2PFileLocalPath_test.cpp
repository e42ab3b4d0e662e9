/*
 * Checks how a folder and name sent by a peer become a path below the target folder, or no path at
 * all. Folder parts are kept one by one once drives, roots and dot parts are gone, while a name is
 * reduced to its last part. Names that leave nothing, control characters and links leading out of
 * the target give an empty result.
 */
#include "P2PFileLocalPath.h"
#include "P2PTestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(P2PFileLocalPath, PeerFoldersAndNamesStayInsideTheTarget) {
    const fs::path target = "/target";
    struct Case {
        std::string DirPath, Name, Expected;
    };
    // A ".." is dropped, not resolved: "a/./b//../c" becomes a/b/c and keeps b, where resolving it
    // would give a/c.
    const Case cases[] = {
        {"", "a.txt", "/target/a.txt"},
        {"A\\B", "y.bin", "/target/A/B/y.bin"},
        {"..\\..\\evil", "x", "/target/evil/x"},
        {"C:\\Windows\\System32", "x.dll", "/target/Windows/System32/x.dll"},
        {"\\\\srv\\share\\docs", "x", "/target/srv/share/docs/x"},
        {"/etc", "passwd", "/target/etc/passwd"},
        {"a/./b//../c", "n", "/target/a/b/c/n"},
        {"", "..\\..\\.bashrc", "/target/.bashrc"},
        {"", "C:\\Users\\x\\file.doc", "/target/file.doc"},
        {"", "C:file.doc", "/target/file.doc"},
        // A colon past the drive is part of the name.
        {"", "report 10:30.txt", "/target/report 10:30.txt"},
        {"D:\\at 10:30\\a:b", "n", "/target/at 10:30/a:b/n"},
    };
    for (const Case& c : cases) {
        const auto local = P2PFileLocalPathFor(target, c.DirPath, c.Name);
        ASSERT_TRUE(local) << c.DirPath << " | " << c.Name;
        EXPECT_EQ(local->File, fs::path(c.Expected)) << c.DirPath << " | " << c.Name;
        EXPECT_EQ(local->Folder, local->File.parent_path());
    }
}

TEST(P2PFileLocalPath, NamesWithoutAFileAreRefused) {
    // Each of these has no usable last part: "dir\" ends in an empty one, and "C:" is empty once
    // the drive is taken off.
    for (const std::string name : {"", ".", "..", "dir\\", "dir\\..", "C:"}) {
        EXPECT_FALSE(P2PFileLocalPathFor("/target", "sub", name)) << '"' << name << '"';
    }
}

TEST(P2PFileLocalPath, ControlCharactersInFolderOrNameAreRefused) {
    using namespace std::string_literals;
    // The s suffix keeps the characters after a NUL; as a plain literal the first name would
    // shrink to "a" and be accepted.
    const std::pair<std::string, std::string> entries[] = {
        {"", "a\0b.txt"s},       {"", "a\nb"},          {"", "tab\there"}, {"", "del\x7F"},
        {"sub\0dir"s, "ok.txt"}, {"sub\x01", "ok.txt"},
    };
    for (const auto& [dirpath, name] : entries) {
        EXPECT_FALSE(P2PFileLocalPathFor("/target", dirpath, name)) << dirpath << " | " << name;
    }
}

TEST(P2PFileLocalPath, ALinkInsideTheTargetCannotLeadOut) {
    p2ptest::TTempFolder temp;
    const fs::path target = temp.Path() / "target";
    fs::create_directories(target);
    fs::create_directories(temp.Path() / "outside");
    fs::create_directory_symlink(temp.Path() / "outside", target / "link");
    EXPECT_FALSE(P2PFileLocalPathFor(target, "link", "x"));
    // The folder "real" does not exist yet and still gets a path, so the refusal above comes from
    // the link and not from a missing folder.
    EXPECT_TRUE(P2PFileLocalPathFor(target, "real", "x"));
}

}  // namespace

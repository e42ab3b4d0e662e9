// Paths from requests stay inside the data folder, links included.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "DataFolder.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a temporary tree in which the data folder lies beside a file it must not give
// out, with links that lead out to that file and to the parent folder and one that stays inside.
// resolveBelow() is tried with paths of both kinds, then readDataFile() with a file, a folder and
// a size limit.
class DataFolderTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "demo-data-XXXXXX").string();
        // mkdtemp() replaces the X's in place, so pattern holds the real folder name afterwards.
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        top_ = pattern;
        base_ = top_ / "data";
        fs::create_directories(base_ / "sub");
        std::ofstream(base_ / "sub" / "page.html") << "page";
        std::ofstream(top_ / "secret.txt") << "secret";
        fs::create_symlink(top_ / "secret.txt", base_ / "outside-link");
        fs::create_directory_symlink(top_, base_ / "outside-folder");
        fs::create_symlink(base_ / "sub" / "page.html", base_ / "inside-link");
    }
    // Removes the links themselves without following them, though one points back at top_.
    void TearDown() override { fs::remove_all(top_); }

    fs::path top_;
    fs::path base_;
};

TEST_F(DataFolderTest, OnlyPlainPathsThatStayInsideResolve) {
    // A ".." is refused even where the path would end inside. The explicit length of 15 keeps the
    // zero byte and the "x" behind the 13 characters of the name.
    const std::pair<std::string, bool> cases[] = {
        {"sub/page.html", true},
        {"./sub/page.html", true},
        {"inside-link", true},
        {"sub/../sub/page.html", false},
        {"../secret.txt", false},
        {"/etc/passwd", false},
        {"sub\\..\\..\\secret.txt", false},
        {std::string("sub/page.html\0x", 15), false},
        {"outside-link", false},
        {"outside-folder/secret.txt", false},
        {"", false},
    };
    for (const auto& [relative, inside] : cases) {
        EXPECT_EQ(demoserver::resolveBelow(base_, relative).has_value(), inside) << relative;
    }
    EXPECT_EQ(demoserver::readDataFile(*demoserver::resolveBelow(base_, "sub/page.html")), "page");
    EXPECT_FALSE(demoserver::readDataFile(base_ / "sub"));
    // The file has four bytes; over the limit it is refused, not cut short.
    EXPECT_FALSE(demoserver::readDataFile(base_ / "sub" / "page.html", 3));
}

}  // namespace

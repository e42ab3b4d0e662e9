/*
 * Checks that readRootOwnedFile gives content only for a regular file of root that no one else may
 * write, in a folder no one else may write, and within the size limit. Each case starts from the
 * same good file, spoils one condition and expects either the content or a reason. Root is needed
 * to create such files and to give one away.
 */
#include "TrustedFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

TEST(TrustedFile, OnlyAFileNoOneButRootCouldHaveWrittenIsRead) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to own the files";
    }
    std::string pattern = (fs::temp_directory_path() / "nemrix-trusted-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const fs::path file = folder / "key.pem";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool read;
    };
    // The oversized case appends 99 bytes to the 3 of "key", which makes 102 against the limit of
    // 64.
    const std::vector<Case> cases = {
        {"root's file in root's folder", [] {}, true},
        {"group-writable file", [&] { ::chmod(file.c_str(), 0664); }, false},
        {"file others may write", [&] { ::chmod(file.c_str(), 0646); }, false},
        {"file of another user", [&] { ASSERT_EQ(::chown(file.c_str(), 4242420, 0), 0); }, false},
        {"folder others may write", [&] { ::chmod(folder.c_str(), 0777); }, false},
        {"a link to root's file",
         [&] {
             fs::rename(file, folder / "real.pem");
             fs::create_symlink(folder / "real.pem", file);
         },
         false},
        {"larger than allowed", [&] { std::ofstream(file, std::ios::app) << std::string(99, 'x'); },
         false},
        {"missing", [&] { fs::remove(file); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::chmod(folder.c_str(), 0755);
        fs::remove(folder / "real.pem");
        // The old entry must go before the file is written: a link left by an earlier case would
        // be written through, and a file given to another user would keep that owner.
        fs::remove(file);
        std::ofstream(file) << "key";
        ::chmod(file.c_str(), 0644);
        c.prepare();
        std::string why;
        const auto content = platform::files::readRootOwnedFile(file, 64, why);
        EXPECT_EQ(content.has_value(), c.read) << why;
        if (c.read) {
            EXPECT_EQ(*content, "key");
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
    fs::remove_all(folder);
}

}  // namespace

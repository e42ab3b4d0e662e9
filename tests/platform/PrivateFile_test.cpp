// The private hand-over file: made only inside the user's own folder, however the user moves
// names around meanwhile; read back only as the user's private file.
#include "PrivateFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;

// An account that does not exist: nothing of it is on this machine but what the test makes.
constexpr uid_t kUser = 4242420;
constexpr gid_t kGroup = 4242420;

std::size_t FilesIn(const fs::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

class PrivateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root to hand files to another user";
        }
        std::string pattern = (fs::temp_directory_path() / "nemrix-private-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // A temp folder like /tmp (root's, sticky, open to all), and a root-only folder beside
        // it holding a folder of the user's, where no file of the hand-over may ever land.
        temp_ = root_ / "tmp";
        fs::create_directory(temp_);
        ::chmod(temp_.c_str(), 01777);
        victim_ = root_ / "root-only";
        fs::create_directory(victim_);
        ::chmod(victim_.c_str(), 0700);
        fs::create_directory(victim_ / "users");
        ASSERT_EQ(::chown((victim_ / "users").c_str(), kUser, kGroup), 0);
        ::chmod((victim_ / "users").c_str(), 0700);
        const char* old = std::getenv("TMPDIR");
        oldTmp_ = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("TMPDIR", temp_.c_str(), 1);
        ASSERT_FALSE(fs::exists(fs::path("/run/user") / std::to_string(kUser)));
    }
    void TearDown() override {
        if (oldTmp_) {
            ::setenv("TMPDIR", oldTmp_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        std::error_code ignored;
        fs::remove_all(fs::path("/run/user") / std::to_string(kUser), ignored);
        fs::remove_all(root_, ignored);
    }

    fs::path root_, temp_, victim_;
    std::optional<std::string> oldTmp_;
};

TEST_F(PrivateFileTest, TheFileIsTheUsersAloneInTheUsersOwnFolder) {
    const fs::path path = platform::files::writePrivateFile("login-", "secret", kUser, kGroup);
    EXPECT_EQ(path.parent_path(), temp_ / ("nemrix-" + std::to_string(kUser)));
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_uid, kUser);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::lstat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kUser);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // The account's runtime folder is preferred where it is private.
    const fs::path runtime = fs::path("/run/user") / std::to_string(kUser);
    fs::create_directories(runtime);
    ASSERT_EQ(::chown(runtime.c_str(), kUser, kGroup), 0);
    ::chmod(runtime.c_str(), 0700);
    EXPECT_EQ(platform::files::writePrivateFile("login-", "s", kUser, kGroup).parent_path(),
              runtime);
    ::chmod(runtime.c_str(), 0755);
    EXPECT_EQ(platform::files::writePrivateFile("login-", "s", kUser, kGroup).parent_path(),
              temp_ / ("nemrix-" + std::to_string(kUser)));
}

// A name someone else made (a link, root's folder, the user's folder open to others) is passed
// over for the next name of the user's, where the hand-over lands and is taken from.
TEST_F(PrivateFileTest, AFolderNameSomeoneElseMadeIsPassedOver) {
    const fs::path name = temp_ / ("nemrix-" + std::to_string(kUser));
    const fs::path fallback = name.string() + "-1";
    for (const auto& make : std::vector<std::function<void()>>{
             [&] { fs::create_directory_symlink(victim_ / "users", name); },
             [&] { fs::create_directory(name); },  // root's, not the user's
             [&] {
                 fs::create_directory(name);
                 ASSERT_EQ(::chown(name.c_str(), kUser, kGroup), 0);
                 ::chmod(name.c_str(), 0755);  // the user's, but open to others
             }}) {
        make();
        EXPECT_EQ(platform::files::writePrivateFile("login-", "s", kUser, kGroup).parent_path(),
                  fallback);
        struct stat info {};
        ASSERT_EQ(::lstat(fallback.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kUser);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        fs::remove(name);
        fs::remove_all(fallback);
    }
    EXPECT_EQ(FilesIn(victim_ / "users"), 0u);

    // The caller's own hand-over, written past another user's folder, is taken from the fallback.
    const fs::path taken = temp_ / "nemrix-0";
    fs::create_directory(taken);
    ASSERT_EQ(::chown(taken.c_str(), kUser, kGroup), 0);
    const fs::path own = platform::files::writePrivateFile("login-", "secret", ::geteuid(), 0);
    EXPECT_EQ(own.parent_path(), temp_ / ("nemrix-0-1"));
    std::string why;
    EXPECT_EQ(platform::files::takePrivateFile(own, "login-", 1024, why), "secret") << why;
}

// The user swaps its folder's name with a link into a root-only folder as fast as it can while
// many hand-overs run: each one either lands in the user's own folder or is refused.
TEST_F(PrivateFileTest, ASymlinkSwappedInDuringManyHandOversNeverRedirectsAFile) {
    const fs::path name = temp_ / ("nemrix-" + std::to_string(kUser));
    const fs::path other = temp_ / "swap";
    fs::create_directory(name);
    ASSERT_EQ(::chown(name.c_str(), kUser, kGroup), 0);
    ::chmod(name.c_str(), 0700);
    fs::create_directory_symlink(victim_ / "users", other);
    struct stat real {};
    ASSERT_EQ(::stat(name.c_str(), &real), 0);

    std::atomic<bool> stop = false;
    std::atomic<int> swaps = 0;
    std::thread swapper([&] {
        while (!stop) {
            if (::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) ==
                0) {
                ++swaps;
            }
        }
    });
    int written = 0, refused = 0;
    for (int i = 0; i < 3000; ++i) {
        try {
            const fs::path path = platform::files::writePrivateFile("login-", "s", kUser, kGroup);
            ++written;
            (void)path;
        } catch (const platform::files::FileError&) {
            ++refused;
        }
    }
    stop = true;
    swapper.join();

    EXPECT_GT(swaps, 100);
    EXPECT_GT(written, 0);
    EXPECT_EQ(FilesIn(victim_ / "users"), 0u) << "a file landed outside the user's folder";
    // Every file made is in a folder of the user's own: the swapped one, whichever name it has
    // now, or the fallback made while the link stood at the usual name.
    const fs::path realName =
        ::lstat(name.c_str(), &real) == 0 && S_ISDIR(real.st_mode) ? name : other;
    const fs::path fallback = name.string() + "-1";
    EXPECT_EQ(FilesIn(realName) + (fs::is_directory(fallback) ? FilesIn(fallback) : 0),
              static_cast<std::size_t>(written));
    EXPECT_EQ(written + refused, 3000);
}

TEST_F(PrivateFileTest, AHandedOverFileIsTakenOnceByItsUserOnlyFromItsFolder) {
    std::string why;
    const fs::path own = platform::files::writePrivateFile("login-", "secret", ::geteuid(), 0);
    EXPECT_EQ(platform::files::takePrivateFile(own, "login-", 1024, why), "secret") << why;
    EXPECT_FALSE(fs::exists(own));
    EXPECT_FALSE(platform::files::takePrivateFile(own, "login-", 1024, why));

    // Another user's hand-over, a private file elsewhere, a link in the folder: left alone.
    const fs::path other = platform::files::writePrivateFile("login-", "s", kUser, kGroup);
    const fs::path elsewhere = root_ / own.filename();
    platform::files::writeNewFile(elsewhere, "t", 0600);
    const fs::path link = own.parent_path() / "login-0123456789abcdef";
    fs::create_symlink(elsewhere, link);
    for (const fs::path& path :
         {other, elsewhere, link,
          own.parent_path() / ".." / own.parent_path().filename() / "login-0123456789abcdef"}) {
        EXPECT_FALSE(platform::files::takePrivateFile(path, "login-", 1024, why)) << path;
    }
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(elsewhere));
    EXPECT_THROW(platform::files::writeNewFile(link, "x", 0600), platform::files::FileError)
        << "an existing name or a link is never written through";
    fs::remove(link);
}

}  // namespace

// nemrix-reg run as a program against a temporary hive.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Process.h"
#include "Registry.h"
#include "RegistryTestSupport.h"

namespace {

using namespace platform::registry;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The exit code stays -1 when the program did not start or gave no exit code in time, so neither
// can pass for the 1 that the tests expect on errors.
struct RegRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty text.
std::string contentOf(const std::filesystem::path& file) {
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

class RegToolTest : public ::testing::Test {
protected:
    // Runs nemrix-reg with arguments; its standard input is input, else /dev/null.
    RegRun reg(std::vector<std::string> arguments, int input = -1) {
        // Files instead of pipes: the program cannot block on a full pipe while nobody reads, and
        // both are read only after the wait.
        const auto out = hives_.folder() / "out.txt";
        const auto err = hives_.folder() / "err.txt";
        platform::process::StartOptions options{NEMRIX_REG_PROGRAM, std::move(arguments)};
        options.stdinFd = input;
        options.stdoutFile = out;
        options.stderrFile = err;
        std::string error;
        auto child = platform::process::startChild(options, &error);
        RegRun run;
        if (!child) {
            // The ASSERT macros return without a value and so cannot be used in a function that
            // returns a RegRun.
            ADD_FAILURE() << error;
            return run;
        }
        run.exitCode = child->wait(std::chrono::seconds(30)).value_or(-1);
        run.out = contentOf(out);
        run.err = contentOf(err);
        return run;
    }

    TempHives hives_;
};

// Each case goes through a full cycle: the program adds the value, the test reads it through Key,
// and the program shows and deletes it. Reading it through Key as well keeps matching mistakes in
// add and query from hiding each other.
TEST_F(RegToolTest, AddQueryAndDeleteEachType) {
    struct Case {
        std::vector<std::string> typeAndData;
        Value stored;
        const char* shown;
    };
    // Without /t the type is REG_SZ, without /d the string is empty, and type names may be in
    // lower case. Numbers go in as decimal or hex and come out as lower-case hex without leading
    // zeros, so 4294967295 shows as 0xffffffff; binary data comes out in upper case. The line
    // break in the second case pins that nothing follows the type but the separator.
    const Case cases[] = {
        {{"/d", "1042"}, stringValue("1042"), "REG_SZ    1042"},
        {{"/t", "REG_SZ"}, stringValue(""), "REG_SZ    \n"},
        {{"/t", "REG_DWORD", "/d", "0x10"}, dwordValue(16), "REG_DWORD    0x10"},
        {{"/t", "reg_dword", "/d", "4294967295"},
         dwordValue(0xFFFFFFFF),
         "REG_DWORD    0xffffffff"},
        {{"/t", "REG_QWORD", "/d", "0x0123456789ABCDEF"},
         qwordValue(0x0123456789ABCDEF),
         "REG_QWORD    0x123456789abcdef"},
        {{"/t", "REG_BINARY", "/d", "00ff10"},
         binaryValue({0x00, 0xFF, 0x10}),
         "REG_BINARY    00FF10"},
    };
    const std::string key = "HKCU\\Software\\Zephlor";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        std::vector<std::string> add{"add", key, "/v", "Value", "/f"};
        add.insert(add.end(), c.typeAndData.begin(), c.typeAndData.end());
        const auto added = reg(add);
        // Stops the test on failure, as the next statement uses the opened key without checking
        // that it exists.
        ASSERT_EQ(added.exitCode, 0) << added.err;
        EXPECT_THAT(added.out, HasSubstr("The operation completed successfully."));

        const auto stored =
            Key::open(Root::CurrentUser, "Software\\Zephlor", false)->readValue("Value");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->type, c.stored.type);
        EXPECT_EQ(stored->data, c.stored.data);

        // The query asks for VALUE but must print Value: names match in any case and are shown as
        // stored. The short root name is written out in full.
        const auto shown = reg({"query", key, "/v", "VALUE"});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_THAT(shown.out, HasSubstr("\nHKEY_CURRENT_USER\\Software\\Zephlor\n    Value    " +
                                         std::string(c.shown)));

        EXPECT_EQ(reg({"delete", key, "/v", "Value", "/f"}).exitCode, 0);
        const auto gone = reg({"query", key, "/v", "Value"});
        EXPECT_EQ(gone.exitCode, 1);
        EXPECT_THAT(gone.err, StartsWith("ERROR: "));
    }
}

TEST_F(RegToolTest, WritesTheInstallersValuesAndListsAKey) {
    const std::string appPaths =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
        "Paths\\nemrix_nemrix";
    // The /ve option writes the key's default value, which Key reads below under the empty name.
    EXPECT_EQ(reg({"add", appPaths, "/ve", "/d", "/opt/nemrix/nemrix", "/f", "/reg:64"}).exitCode,
              0);
    EXPECT_EQ(reg({"add", "HKCU\\Software\\Zephlor\\Update", "/v", "InstallFolder", "/d",
                   "/opt/nemrix/", "/f"})
                  .exitCode,
              0);
    // No /f is needed here, because the value does not exist yet and there is nothing to
    // overwrite.
    EXPECT_EQ(reg({"add", "HKCU\\Software\\Zephlor", "/v", "InstallLang", "/d", "1042"}).exitCode,
              0);

    const auto appKey =
        Key::open(Root::LocalMachine,
                  "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\nemrix_nemrix", false);
    ASSERT_TRUE(appKey);
    EXPECT_EQ(appKey->readString(""), "/opt/nemrix/nemrix");
    // The write to the machine root must not turn up under the user root.
    EXPECT_FALSE(Key::exists(Root::CurrentUser, "SOFTWARE\\Microsoft"));

    const auto listed = reg({"query", "hkcu\\software\\zephlor"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    // The whole output is compared. The heading repeats the path as typed with the root written
    // out, while Update keeps its stored spelling. A subkey is listed by name only, so its
    // InstallFolder value does not appear.
    EXPECT_EQ(listed.out,
              "\nHKEY_CURRENT_USER\\software\\zephlor\n"
              "    InstallLang    REG_SZ    1042\n"
              "\nHKEY_CURRENT_USER\\software\\zephlor\\Update\n");
    const auto defaultValue = reg({"query", appPaths, "/ve"});
    EXPECT_THAT(defaultValue.out, HasSubstr("    (Default)    REG_SZ    /opt/nemrix/nemrix\n"));
}

// Standard input is /dev/null in these runs, so no question can be answered and the program has to
// refuse.
TEST_F(RegToolTest, WithoutATerminalOverwriteAndDeleteNeedF) {
    const std::string key = "HKCU\\Software\\Zephlor";
    ASSERT_EQ(reg({"add", key + "\\Update", "/v", "InstallVer", "/d", "1.0"}).exitCode, 0);
    // The first command spells the name installver, so the existing InstallVer has to be found
    // regardless of case for the overwrite to be refused.
    const std::vector<std::vector<std::string>> refused = {
        {"add", key + "\\Update", "/v", "installver", "/d", "2.0"},
        {"delete", key + "\\Update", "/v", "InstallVer"},
        {"delete", key},
    };
    for (const auto& arguments : refused) {
        const auto run = reg(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments[0];
        EXPECT_THAT(run.err, HasSubstr("/f")) << arguments[0];
    }
    // Checked once after all three refusals: the old value shows that neither the overwrite nor
    // either delete went through.
    EXPECT_EQ(
        Key::open(Root::CurrentUser, "Software\\Zephlor\\Update", false)->readString("InstallVer"),
        "1.0");

    // With /f the key goes together with its subkey Update, but its parent Software stays. A
    // second delete then fails because the key is gone.
    EXPECT_EQ(reg({"delete", key, "/f"}).exitCode, 0);
    EXPECT_FALSE(Key::exists(Root::CurrentUser, "Software\\Zephlor\\Update"));
    EXPECT_TRUE(Key::exists(Root::CurrentUser, "Software"));
    EXPECT_EQ(reg({"delete", key, "/f"}).exitCode, 1);
}

// A pseudo-terminal stands in for the user: the program gets the terminal end as standard input,
// and the test types the answer at the master end.
TEST_F(RegToolTest, OnATerminalOverwriteIsAsked) {
    struct Case {
        const char* answer;
        int exitCode;
        const char* stored;
    };
    const Case cases[] = {{"n\n", 1, "1.0"}, {"Yes\n", 0, "2.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // The second case finds the value left by the first, so /f is needed to set it back to 1.0
        // without a question.
        ASSERT_EQ(reg({"add", "HKCU\\Update", "/v", "InstallVer", "/d", "1.0", "/f"}).exitCode, 0);
        // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test process.
        // The grant and unlock calls must come before the other end is opened.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(terminal, 0);
        // The answer can be typed before the program runs, since the terminal holds it until it is
        // read. It needs its line break, because a terminal in its usual line mode hands over only
        // finished lines.
        ASSERT_EQ(::write(master, c.answer, std::strlen(c.answer)),
                  static_cast<ssize_t>(std::strlen(c.answer)));

        const auto run = reg({"add", "HKCU\\Update", "/v", "InstallVer", "/d", "2.0"}, terminal);
        ::close(terminal);
        ::close(master);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_THAT(run.out, HasSubstr("Value InstallVer exists, overwrite(Yes/No)?"));
        EXPECT_EQ(Key::open(Root::CurrentUser, "Update", false)->readString("InstallVer"),
                  c.stored);
    }
}

TEST_F(RegToolTest, BadCommandLinesFailWithAMessageAndWriteNothing) {
    // Several cases sit right at a limit: 4294967296 is one more than 32 bits hold, -1 must be
    // refused and not wrapped around, 12x has a stray character after valid digits, and abc has an
    // odd number of hex digits. Others combine /v with /ve, give data without a value name, or
    // leave /v without its name.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"copy", "HKCU\\X"},
        {"add"},
        {"add", "HKCR\\X"},
        {"add", "\\\\server\\HKLM\\X"},
        {"add", "HKCU\\X", "/v"},
        {"add", "HKCU\\X", "/v", "a", "/ve"},
        {"add", "HKCU\\X", "/d", "data"},
        {"add", "HKCU\\X", "/v", "n", "/t", "REG_MULTI_SZ", "/d", "a"},
        {"add", "HKCU\\X", "/v", "n", "/t", "REG_DWORD", "/d", "12x"},
        {"add", "HKCU\\X", "/v", "n", "/t", "REG_DWORD", "/d", "4294967296"},
        {"add", "HKCU\\X", "/v", "n", "/t", "REG_DWORD", "/d", "-1"},
        {"add", "HKCU\\X", "/v", "n", "/t", "REG_BINARY", "/d", "abc"},
        {"add", "HKCU\\X", "/v", "n", "/reg:32"},
        {"add", "HKCU\\X\\\\Y"},
        {"query", "HKCU\\X", "/f", "pattern"},
        {"delete", "HKCU\\X", "/d", "a"},
    };
    for (const auto& arguments : cases) {
        const auto run = reg(arguments);
        const auto shown = ::testing::PrintToString(arguments);
        EXPECT_EQ(run.exitCode, 1) << shown;
        EXPECT_THAT(run.err, StartsWith("ERROR: ")) << shown;
    }
    // The add cases that name a usable root all aim at X under HKCU, so this one check catches a
    // write by any of them.
    EXPECT_FALSE(Key::exists(Root::CurrentUser, "X"));
    // Even with /f a root itself cannot be deleted.
    EXPECT_EQ(reg({"delete", "HKCU", "/f"}).exitCode, 1);
}

}  // namespace

// The hive shared by real processes: concurrent writers, a writer killed mid-write, and a
// process without write rights. The helper processes are this test binary started again with
// NEMRIX_REGISTRY_HELPER set; they do their part and exit before GoogleTest starts.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <set>

#include "Process.h"
#include "Registry.h"
#include "RegistryTestSupport.h"

extern char** environ;

namespace {

using namespace platform::registry;
using namespace platform::process;

constexpr int writesPerProcess = 300;
constexpr int sharedSubKeys = 10;
constexpr int tornValues = 20;
constexpr uid_t nobody = 65534;

std::string writerValueName(int writer, int index) {
    return "p" + std::to_string(writer) + "-" + std::to_string(index);
}

std::string sharedSubKey(int index) {
    return "Shared\\Sub" + std::to_string(index % sharedSubKeys);
}

// Waits for its go (end of standard input), then writes its own values into the shared keys
// while the other writer does the same, reading each back at once.
int runWriter(int writer) {
    char ignored = 0;
    while (::read(STDIN_FILENO, &ignored, 1) > 0) {
    }
    for (int i = 0; i < writesPerProcess; ++i) {
        auto key = *Key::open(Root::CurrentUser, sharedSubKey(i), true);
        const auto name = writerValueName(writer, i);
        key.writeString(name, name);
        key.writeDword("last", static_cast<std::uint32_t>(writer));
        const auto other = key.readString(writerValueName(1 - writer, i));
        if (key.readString(name) != name || (other && *other != writerValueName(1 - writer, i))) {
            std::cerr << "writer " << writer << " read a wrong value at " << i << "\n";
            return 1;
        }
    }
    return 0;
}

std::string tornContent(int round, int index) {
    const auto head = "round " + std::to_string(round) + " value " + std::to_string(index) + " ";
    return head + std::string(3000, static_cast<char>('a' + (round + index) % 26));
}

// Every value is one whole version of itself, whichever round it is from.
std::string checkTornKey() {
    const auto key = Key::open(Root::CurrentUser, "Torn", false);
    if (!key) {
        return "the key is gone";
    }
    for (int i = 0; i < tornValues; ++i) {
        const auto name = "v" + std::to_string(i);
        const auto text = key->readString(name);
        if (!text) {
            return name + " is missing";
        }
        const int round = std::atoi(text->c_str() + std::string("round ").size());
        if (*text != tornContent(round, i)) {
            return name + " is torn: " + text->substr(0, 40);
        }
    }
    return {};
}

// Writes round after round until killed; one byte on standard output says it is under way.
int runEndlessWriter() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    auto key = *Key::open(Root::CurrentUser, "Torn", true);
    for (int round = 1;; ++round) {
        for (int i = 0; i < tornValues; ++i) {
            key.writeString("v" + std::to_string(i), tornContent(round, i));
        }
        if (round == 2) {
            const char started = '!';
            (void)!::write(STDOUT_FILENO, &started, 1);
            ::close(STDOUT_FILENO);
        }
    }
}

// After a killed writer: a fresh process opens the hive, finds whole values and writes on.
int runTornChecker() {
    const auto problem = checkTornKey();
    if (!problem.empty()) {
        std::cerr << problem << "\n";
        return 1;
    }
    Key::open(Root::CurrentUser, "Torn", true)->writeString("after", "written");
    return 0;
}

// Runs without write rights: the machine hive reads, and writes fail naming the file.
int runUnprivileged() {
    const auto key = Key::open(Root::LocalMachine, "Software\\Machine", false);
    if (!key || key->readString("v") != "machine") {
        std::cerr << "cannot read the machine hive\n";
        return 1;
    }
    try {
        Key(*key).writeString("v", "user");
        std::cerr << "wrote the machine hive without rights\n";
        return 1;
    } catch (const RegistryError& error) {
        if (std::string(error.what()).find(hivePath(Root::LocalMachine).string()) ==
            std::string::npos) {
            std::cerr << "the error does not name the hive: " << error.what() << "\n";
            return 1;
        }
    }
    return 0;
}

int runHelper(const std::string& helper) {
    try {
        if (helper == "writer0" || helper == "writer1") {
            return runWriter(helper.back() - '0');
        }
        if (helper == "endless-writer") {
            return runEndlessWriter();
        }
        if (helper == "torn-checker") {
            return runTornChecker();
        }
        if (helper == "unprivileged") {
            return runUnprivileged();
        }
        std::cerr << "unknown helper " << helper << "\n";
    } catch (const std::exception& error) {
        std::cerr << helper << ": " << error.what() << "\n";
    }
    return 2;
}

const bool helperChecked = [] {
    if (const char* helper = std::getenv("NEMRIX_REGISTRY_HELPER")) {
        std::exit(runHelper(helper));
    }
    return true;
}();

std::vector<std::string> helperEnvironment(const std::string& helper) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    entries.push_back("NEMRIX_REGISTRY_HELPER=" + helper);
    return entries;
}

// How a helper runs: its standard input and output (-1: /dev/null and inherited), its program
// file and its user.
struct HelperStart {
    int input = -1;
    int output = -1;
    std::filesystem::path program = ownExecutable();
    std::optional<RunAsUser> runAs = std::nullopt;
};

Child startHelper(const std::string& helper, const HelperStart& how = {}) {
    StartOptions options{how.program};
    options.environment = helperEnvironment(helper);
    options.stdinFd = how.input;
    options.stdoutFd = how.output;
    options.runAs = how.runAs;
    std::string error;
    auto child = startChild(options, &error);
    if (!child) {
        throw std::runtime_error("starting helper " + helper + ": " + error);
    }
    return std::move(*child);
}

// The exit code, or -1 when a signal ended it or it did not end within a minute.
int waitFor(Child& child) {
    return child.wait(std::chrono::minutes(1)).value_or(-1);
}

struct Pipe {
    Pipe() {
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error("creating a pipe");
        }
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    void closeEnd(int end) {
        if (ends[end] >= 0) {
            ::close(ends[end]);
            ends[end] = -1;
        }
    }
    int ends[2] = {-1, -1};
};

class RegistryProcessTest : public ::testing::Test {
protected:
    TempHives hives_;
};

TEST_F(RegistryProcessTest, TwoProcessesWriteTheSameKeysWithoutLosingWrites) {
    Pipe go;
    Child writers[] = {startHelper("writer0", {.input = go.ends[0]}),
                       startHelper("writer1", {.input = go.ends[0]})};
    go.closeEnd(1);  // both start at once, on a hive file that neither has created yet
    for (auto& writer : writers) {
        EXPECT_EQ(waitFor(writer), 0);
    }

    const auto shared = Key::open(Root::CurrentUser, "Shared", false);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->subKeyNames().size(), std::size_t{sharedSubKeys});
    for (int writer = 0; writer < 2; ++writer) {
        for (int i = 0; i < writesPerProcess; ++i) {
            const auto name = writerValueName(writer, i);
            EXPECT_EQ(Key::open(Root::CurrentUser, sharedSubKey(i), false)->readString(name), name);
        }
    }
    EXPECT_THAT(*Key::open(Root::CurrentUser, "Shared\\Sub0", false)->readDword("last"),
                ::testing::AnyOf(0u, 1u));
}

TEST_F(RegistryProcessTest, AWriterKilledMidWriteLeavesWholeValues) {
    auto key = *Key::open(Root::CurrentUser, "Torn", true);
    for (int i = 0; i < tornValues; ++i) {
        key.writeString("v" + std::to_string(i), tornContent(0, i));
    }
    // A few kills, each at whatever write the writer has reached.
    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        Pipe started;
        auto writer = startHelper("endless-writer", {.output = started.ends[1]});
        started.closeEnd(1);
        char signal = 0;
        const bool writing = ::read(started.ends[0], &signal, 1) == 1;
        for (int i = 0; i < attempt; ++i) {
            key.readString("v0");
        }
        writer.kill();
        ASSERT_EQ(waitFor(writer), -1);
        ASSERT_TRUE(writing) << "the writer ended before it was killed";
        EXPECT_EQ(checkTornKey(), "");
    }
    auto checker = startHelper("torn-checker");
    EXPECT_EQ(waitFor(checker), 0);
    EXPECT_EQ(key.readString("after"), "written");
}

TEST_F(RegistryProcessTest, AProcessWithoutWriteRightsReadsTheMachineHiveAndCannotWriteIt) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a helper as another user";
    }
    Key::open(Root::LocalMachine, "Software\\Machine", true)->writeString("v", "machine");
    // The helper runs from a copy that the other user can reach.
    const auto program = hives_.folder() / "helper";
    std::filesystem::copy_file("/proc/self/exe", program);
    std::filesystem::permissions(hives_.folder(), std::filesystem::perms::owner_all |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::group_exec |
                                                      std::filesystem::perms::others_read |
                                                      std::filesystem::perms::others_exec);
    auto helper =
        startHelper("unprivileged", {.program = program, .runAs = RunAsUser{nobody, nobody, {}}});
    EXPECT_EQ(waitFor(helper), 0);
    EXPECT_EQ(Key::open(Root::LocalMachine, "Software\\Machine", false)->readString("v"),
              "machine");
}

}  // namespace

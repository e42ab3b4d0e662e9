// The platform fence: only source/platform/ talks to the operating system. Every other source
// folder asks the platform's interfaces; what truly belongs elsewhere is allowed here by name,
// with its reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path SourceRoot = NEMRIX_SOURCE_ROOT;

// Folders of the programs and libraries; the platform layer, tests and benchmarks are outside.
const std::vector<fs::path> ScannedFolders{"source", "nemrix-lib", "nemrix-serviceAgent",
                                           "nemrix-serviceAgentServer", "tools"};
// Tests and benchmarks may call the system for their fixtures, but start programs through the
// platform's starter like everyone else.
const std::vector<fs::path> StarterOnlyFolders{"tests", "bench"};
const fs::path PlatformFolder = "source/platform";

struct Rule {
    const char* what;
    std::regex pattern;
    bool starterOnly = false;  // the rule that holds in tests and benchmarks too
};

const std::vector<Rule>& Rules() {
    static const std::vector<Rule> rules{
        {"an operating-system header",
         std::regex(R"(^\s*#\s*include\s*<(sys/[^>]+|unistd\.h|ifaddrs\.h|poll\.h|X11/[^>]+|)"
                    R"(xcb/[^>]+|libudev\.h)>)")},
        {"a process start of its own",
         std::regex(R"((^|[^\w.>:])(::)?(fork|vfork|execv|execve|execvp|execvpe|execl|execlp|)"
                    R"(execle|posix_spawnp?)\s*\()"),
         true},
        {"a change of user", std::regex(R"((^|[^\w.>:])(::)?(setuid|setgid|setgroups)\s*\()")},
        // Its command-line splitter is only text work.
        {"a program started past the platform's starter",
         std::regex(R"(\bQProcess\b(?!::splitCommand|>))"), true},
    };
    return rules;
}

struct Allowed {
    const char* file;  // relative to the source root
    const char* reason;
};

// Files that may cross the fence, and why.
const std::vector<Allowed> AllowList{
    {"tests/fence/fence_check_test.cpp", "holds the rules' own cases as text"},
    {"tests/platform/ForkedChild.h", "forks a copy of the test that runs a body and execs nothing"},
    {"tests/common/uCommon_network_test.cpp",
     "forks a copy of the test into a network namespace of its own (no starter can), where its "
     "setup commands run"},
};

bool IsAllowed(const fs::path& relative) {
    for (const Allowed& entry : AllowList) {
        if (relative == entry.file) {
            return true;
        }
    }
    return false;
}

bool IsSource(const fs::path& file) {
    const auto extension = file.extension();
    return extension == ".cpp" || extension == ".h" || extension == ".hpp" || extension == ".c";
}

// What the line (its code, not its comment) breaks; empty when it breaks no rule. starterOnly:
// only the rules that hold in tests and benchmarks.
std::vector<const char*> BrokenRules(const std::string& line, bool starterOnly = false) {
    const auto comment = line.find("//");
    const std::string code = comment == std::string::npos ? line : line.substr(0, comment);
    std::vector<const char*> broken;
    for (const Rule& rule : Rules()) {
        if ((rule.starterOnly || !starterOnly) && std::regex_search(code, rule.pattern)) {
            broken.push_back(rule.what);
        }
    }
    return broken;
}

// "file:line: what: text" for every line of file that breaks a rule.
std::vector<std::string> Offences(const fs::path& file, const fs::path& relative,
                                  bool starterOnly) {
    std::vector<std::string> found;
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        for (const char* what : BrokenRules(line, starterOnly)) {
            std::ostringstream text;
            text << relative.string() << ":" << number << ": " << what << ": " << line;
            found.push_back(text.str());
        }
    }
    return found;
}

void ScanFolder(const fs::path& folder, bool starterOnly, std::vector<std::string>& found) {
    for (const auto& entry : fs::recursive_directory_iterator(SourceRoot / folder)) {
        const fs::path relative = fs::relative(entry.path(), SourceRoot);
        if (!entry.is_regular_file() || !IsSource(entry.path()) || IsAllowed(relative) ||
            relative.string().starts_with(PlatformFolder.string() + "/")) {
            continue;
        }
        const auto offences = Offences(entry.path(), relative, starterOnly);
        found.insert(found.end(), offences.begin(), offences.end());
    }
}

std::vector<std::string> ScanTree() {
    std::vector<std::string> found;
    for (const fs::path& folder : ScannedFolders) {
        ScanFolder(folder, false, found);
    }
    for (const fs::path& folder : StarterOnlyFolders) {
        ScanFolder(folder, true, found);
    }
    return found;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST(Fence, NoFileOutsidePlatformCallsTheOperatingSystem) {
    ASSERT_TRUE(fs::is_directory(SourceRoot / PlatformFolder)) << SourceRoot;
    const auto offences = ScanTree();
    EXPECT_TRUE(offences.empty()) << "move these behind source/platform/ (or allow them with a "
                                     "reason in the fence check):\n"
                                  << Joined(offences);
}

// The rules must see what they are meant to see and nothing else: a rule that matches nothing
// would let the fence pass for ever.
TEST(Fence, RulesTellCallsFromLookAlikes) {
    struct Case {
        const char* line;
        bool offends;
        bool offendsInTests;  // tests and benchmarks: only starting programs
    };
    const Case cases[] = {
        {"#include <sys/socket.h>", true, false},
        {"#  include <unistd.h>", true, false},
        {"#include <X11/Xlib.h>", true, false},
        {"#include <xcb/xcb.h>", true, false},
        {"#include <poll.h>", true, false},
        {"#include <ifaddrs.h>", true, false},
        {"#include <libudev.h>", true, false},
        {"    const pid_t child = ::fork();", true, true},
        {"    execve(program, argv, envp);", true, true},
        {"    ::execl(sleeper.c_str(), sleeper.c_str(), \"60\", nullptr);", true, true},
        {"    posix_spawn(&pid, program, &actions, nullptr, argv, environ);", true, true},
        {"if (setuid(uid) != 0) {", true, false},
        {"    QProcess process;", true, true},
        {"    process.start(QProcess::nullDevice());", true, true},
        {"#include <system_error>", false, false},
        {"#include <QProcess>", false, false},
        {"    QProcess::splitCommand(parameters)", false, false},
        {"#include \"Process.h\"", false, false},
        {"    platform::process::start(options);", false, false},
        {"    job.execute(request);", false, false},
        {"    const auto forked = reforked(3);", false, false},
        {"    options.runAs->setuidLike();", false, false},
        {"    // fork() is the platform's business", false, false},
        {"    QProcessEnvironment environment;", false, false},
    };
    for (const Case& current : cases) {
        EXPECT_EQ(BrokenRules(current.line).empty(), !current.offends) << current.line;
        EXPECT_EQ(BrokenRules(current.line, true).empty(), !current.offendsInTests) << current.line;
    }
}

}  // namespace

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
const fs::path PlatformFolder = "source/platform";

struct Rule {
    const char* what;
    std::regex pattern;
};

const std::vector<Rule>& Rules() {
    static const std::vector<Rule> rules{
        {"an operating-system header",
         std::regex(R"(^\s*#\s*include\s*<(sys/[^>]+|unistd\.h|ifaddrs\.h|poll\.h|X11/[^>]+|)"
                    R"(xcb/[^>]+|libudev\.h)>)")},
        {"a process start of its own",
         std::regex(R"((^|[^\w.>:])(::)?(fork|vfork|execv|execve|execvp|execvpe|execl|execlp|)"
                    R"(execle|posix_spawnp?|setuid|setgid|setgroups)\s*\()")},
        // Its command-line splitter is only text work.
        {"a program started past the platform's starter",
         std::regex(R"(\bQProcess\b(?!::splitCommand|>))")},
    };
    return rules;
}

struct Allowed {
    const char* file;  // relative to the source root
    const char* reason;
};

// Files that may cross the fence, and why.
const std::vector<Allowed> AllowList{};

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

// What the line (its code, not its comment) breaks; empty when it breaks no rule.
std::vector<const char*> BrokenRules(const std::string& line) {
    const auto comment = line.find("//");
    const std::string code = comment == std::string::npos ? line : line.substr(0, comment);
    std::vector<const char*> broken;
    for (const Rule& rule : Rules()) {
        if (std::regex_search(code, rule.pattern)) {
            broken.push_back(rule.what);
        }
    }
    return broken;
}

// "file:line: what: text" for every line of file that breaks a rule.
std::vector<std::string> Offences(const fs::path& file, const fs::path& relative) {
    std::vector<std::string> found;
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        for (const char* what : BrokenRules(line)) {
            std::ostringstream text;
            text << relative.string() << ":" << number << ": " << what << ": " << line;
            found.push_back(text.str());
        }
    }
    return found;
}

std::vector<std::string> ScanTree() {
    std::vector<std::string> found;
    for (const fs::path& folder : ScannedFolders) {
        for (const auto& entry : fs::recursive_directory_iterator(SourceRoot / folder)) {
            const fs::path relative = fs::relative(entry.path(), SourceRoot);
            if (!entry.is_regular_file() || !IsSource(entry.path()) || IsAllowed(relative) ||
                relative.string().starts_with(PlatformFolder.string() + "/")) {
                continue;
            }
            const auto offences = Offences(entry.path(), relative);
            found.insert(found.end(), offences.begin(), offences.end());
        }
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
    };
    const Case cases[] = {
        {"#include <sys/socket.h>", true},
        {"#  include <unistd.h>", true},
        {"#include <X11/Xlib.h>", true},
        {"#include <xcb/xcb.h>", true},
        {"#include <poll.h>", true},
        {"#include <ifaddrs.h>", true},
        {"#include <libudev.h>", true},
        {"    const pid_t child = ::fork();", true},
        {"    execve(program, argv, envp);", true},
        {"if (setuid(uid) != 0) {", true},
        {"    QProcess process;", true},
        {"    process.start(QProcess::nullDevice());", true},
        {"#include <system_error>", false},
        {"#include <QProcess>", false},
        {"    QProcess::splitCommand(parameters)", false},
        {"#include \"Process.h\"", false},
        {"    platform::process::start(options);", false},
        {"    job.execute(request);", false},
        {"    const auto forked = reforked(3);", false},
        {"    options.runAs->setuidLike();", false},
        {"    // fork() is the platform's business", false},
    };
    for (const Case& current : cases) {
        EXPECT_EQ(BrokenRules(current.line).empty(), !current.offends) << current.line;
    }
}

}  // namespace

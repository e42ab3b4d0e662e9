// What a started program keeps of its command line: its own words, never Qt's or the browser
// engine's switches.

#include "uToolkitSwitches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

struct Result {
    Words kept;
    Words dropped;
};

Result Filter(const Words& words, std::span<const std::string_view> own = {}) {
    std::vector<std::string> storage = words;
    std::vector<char*> argv;
    for (std::string& word : storage) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    Result result;
    result.dropped = DropToolkitSwitches(argc, argv.data(), own);
    EXPECT_EQ(argv[argc], nullptr);
    result.kept.assign(argv.begin(), argv.begin() + argc);
    return result;
}

TEST(ToolkitSwitches, QtAndEngineSwitchesGoAndTheProgramsOwnWordsStay) {
    static constexpr std::string_view launcherSwitches[] = {"-o", "-i", "-v", "-c", "-m", "-p"};
    struct Case {
        Words in;
        Words kept;
        Words dropped;
        bool launcher = false;
    };
    const Case cases[] = {
        // The client's switches and their values.
        {{"nemrix", "/nemrix_login", "DEMO.demo", "/nemrix_credential", "/run/user/1/login-ab"},
         {"nemrix", "/nemrix_login", "DEMO.demo", "/nemrix_credential", "/run/user/1/login-ab"},
         {}},
        // Qt's switches with their values, in either spelling, wherever they stand.
        {{"nemrix", "/nemrix_show", "-platformpluginpath", "/tmp/evil", "-platform", "evil"},
         {"nemrix", "/nemrix_show"},
         {"-platformpluginpath", "/tmp/evil", "-platform", "evil"}},
        {{"nemrix", "--platform", "offscreen", "-style=fusion", "-stylesheet", "a.qss", "-reverse",
          "-session", "s1", "-display", ":9", "-qwindowgeometry", "1x1", "-plugin", "p"},
         {"nemrix"},
         {"--platform", "offscreen", "-style=fusion", "-stylesheet", "a.qss", "-reverse",
          "-session", "s1", "-display", ":9", "-qwindowgeometry", "1x1", "-plugin", "p"}},
        // The engine's switches carry their values after "=".
        {{"nemrix", "--no-sandbox", "--single-process", "--remote-debugging-port=9222",
          "--renderer-cmd-prefix=/tmp/x", "--utility-cmd-prefix=/tmp/x",
          "--browser-subprocess-path=/tmp/x", "--any-other", "--", "/nemrix_show"},
         {"nemrix", "/nemrix_show"},
         {"--no-sandbox", "--single-process", "--remote-debugging-port=9222",
          "--renderer-cmd-prefix=/tmp/x", "--utility-cmd-prefix=/tmp/x",
          "--browser-subprocess-path=/tmp/x", "--any-other", "--"}},
        // A Qt switch's value that is a word of the program's goes with it, as Qt would take it.
        {{"nemrix", "-display", "/nemrix_show"}, {"nemrix"}, {"-display", "/nemrix_show"}},
        {{"nemrix", "-platform"}, {"nemrix"}, {"-platform"}},
        // The launcher's update run and single switches stay; numbers may be negative.
        {{"launcher", "-o", "part", "-i", "-1", "-v", "7", "-c", "+2", "-m", "0", "-p",
          "http://h/u"},
         {"launcher", "-o", "part", "-i", "-1", "-v", "7", "-c", "+2", "-m", "0", "-p",
          "http://h/u"},
         {},
         true},
        {{"launcher", "/setup"}, {"launcher", "/setup"}, {}, true},
        {{"launcher", "-o", "-platform", "evil", "/kill"},
         {"launcher", "-o", "/kill"},
         {"-platform", "evil"},
         true},
        // Another program's letters are no switch of the client's.
        {{"nemrix", "-o", "full"}, {"nemrix", "full"}, {"-o"}},
        {{"nemrix"}, {"nemrix"}, {}},
    };
    for (const Case& c : cases) {
        const Result result = c.launcher ? Filter(c.in, launcherSwitches) : Filter(c.in);
        EXPECT_EQ(result.kept, c.kept) << c.in.at(1 % c.in.size());
        EXPECT_EQ(result.dropped, c.dropped) << c.in.at(1 % c.in.size());
    }
}

}  // namespace

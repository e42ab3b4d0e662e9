// The demo server as a program on loopback: what the client's requests get back.
#include <gtest/gtest.h>
#include <httplib.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "DemoServerProcess.h"

namespace {

using demoservertest::DemoServerProcess;
using nlohmann::json;

json jsonOf(const httplib::Result& result) {
    // No reply gives a null value, while a body that is not JSON gives a discarded one instead of
    // an exception. Tests can therefore tell the two apart.
    return result ? json::parse(result->body, nullptr, false) : json();
}

TEST(DemoServerProgram, ServiceInformationHasEverySectionAndPointsBackAtTheServer) {
    DemoServerProcess server;
    httplib::Client client("127.0.0.1", server.port());
    const auto result = client.Get("/nemrix/os/windows/nemrix.json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json; charset=UTF-8");
    const json info = jsonOf(result);
    for (const char* section : {"Service", "Update", "PathInfo", "Setting", "UrlInfo",
                                "Plugin_P2PFileGW", "Plugin_Rovinta"}) {
        // contains comes first because info is const, and reading a missing key of a const json
        // object with [] is undefined.
        EXPECT_TRUE(info.contains(section) && info[section].is_object()) << section;
    }
    EXPECT_EQ(info["Service"]["State"], "Y");
    EXPECT_TRUE(info["Update"]["CurrentCount"].is_number_integer());
    EXPECT_TRUE(info["Plugin_P2PFileGW"]["ServerPort"].is_number_integer());
    // The served root has no closing slash but the helper's URL has one, so it is added before
    // they are compared.
    EXPECT_EQ(info["UrlInfo"]["NemrixRoot"].get<std::string>() + "/", server.nemrixRootUrl());
    EXPECT_EQ(info["PathInfo"]["Update"], server.baseUrl() + "/nemrix/update");
}

// A copy of the server's own data folder that a test may change.
class DataCopy {
public:
    DataCopy() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "demo-data-copy-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        // The copy goes one level below the mkdtemp folder. The destructor relies on this when it
        // removes the parent, which takes the copy and the temporary folder together.
        folder_ = std::filesystem::path(pattern) / "data";
        std::filesystem::copy(DemoServerProcess::defaultDataFolder(), folder_,
                              std::filesystem::copy_options::recursive);
    }
    ~DataCopy() { std::filesystem::remove_all(folder_.parent_path()); }
    const std::filesystem::path& folder() const { return folder_; }
    void write(const std::string& relative, const std::string& text) const {
        // The stream is a temporary that closes at the end of the statement, so the text is in the
        // file before a server started on the next line can read it. An ofstream makes no folders,
        // so the one named in relative must already be in the copy, and a failed write goes
        // unreported here.
        std::ofstream(folder_ / relative, std::ios::binary | std::ios::trunc) << text;
    }

private:
    std::filesystem::path folder_;
};

// The manifest must come back twice with the same content: inside the service information as
// UpdateFromMain, and as a file under its own address.
TEST(DemoServerProgram, UpdateManifestIsServedAndEmbedded) {
    DataCopy data;
    const json manifest = {{"List", json::array({{{"Name", "launcher"},
                                                  {"ZipName", "launcher.zip"},
                                                  {"UnzipName", "launcher"},
                                                  {"UnzipPath", ""},
                                                  {"RequiredVer", 0},
                                                  {"Must", true},
                                                  {"Version", "1.0.1"}}})}};
    data.write("update/update.json", manifest.dump());
    // The copy is declared before the server and so is destroyed after it: the data folder stays
    // in place until the process has ended.
    DemoServerProcess server({"--data", data.folder().string()});
    httplib::Client client("127.0.0.1", server.port());
    json served = manifest;
    served["Serial"] = 1;  // a manifest without a serial of its own is the folder's first
    EXPECT_EQ(jsonOf(client.Get("/nemrix/os/windows/nemrix.json"))["UpdateFromMain"], served);
    EXPECT_EQ(jsonOf(client.Get("/nemrix/update/update.json")), served);
}

// The server starts in spite of the broken template, as the constructor would throw otherwise; the
// trouble shows up when the service information is asked for.
TEST(DemoServerProgram, BrokenServiceTemplateIsAServerErrorNotACrash) {
    DataCopy data;
    data.write("service.json", "{ not json");
    DemoServerProcess server({"--data", data.folder().string()});
    httplib::Client client("127.0.0.1", server.port());
    const auto result = client.Get("/nemrix/os/windows/nemrix.json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 500);
    // A request that gets 200 after the failed one shows that the process is still up. The error
    // output must also name the file at fault.
    EXPECT_EQ(client.Post("/nemrix/pc/common/version", "", "text/plain")->status, 200);
    EXPECT_NE(server.errorOutput().find("service.json"), std::string::npos);
}

TEST(DemoServerProgram, MaintenanceSwitchClosesTheService) {
    struct Case {
        std::vector<std::string> arguments;
        std::string comments;
    };
    // The second case leaves out --maintenance, so it shows that giving a comment closes the
    // service by itself.
    for (const Case& c : {Case{{"--maintenance"}, ""},
                          Case{{"--maintenance-comment", "점검 중입니다"}, "점검 중입니다"}}) {
        DemoServerProcess server(c.arguments);
        httplib::Client client("127.0.0.1", server.port());
        const json info = jsonOf(client.Get("/nemrix/os/windows/nemrix.json"));
        EXPECT_EQ(info["Service"]["State"], "N");
        EXPECT_EQ(info["Service"]["Comments"], c.comments);
    }
}

// A newer build is announced by counts above the template's, each of its own.
TEST(DemoServerProgram, AnnouncedUpdateRaisesTheTemplatesCounts) {
    DataCopy data;
    std::ifstream stream(data.folder() / "service.json");
    json info = json::parse(stream);
    // The three numbers differ so that a mixed-up count would show. With --announce-update,
    // CurrentCount goes from 7 to 8 and MustCount from 3 to 4, while InstallVer stays at 2.
    info["Update"] = {{"InstallVer", 2}, {"CurrentCount", 7}, {"MustCount", 3}};
    data.write("service.json", info.dump());
    DemoServerProcess server({"--data", data.folder().string(), "--announce-update"});
    httplib::Client client("127.0.0.1", server.port());
    const json served = jsonOf(client.Get("/nemrix/os/windows/nemrix.json"));
    EXPECT_EQ(served["Update"], json({{"InstallVer", 2}, {"CurrentCount", 8}, {"MustCount", 4}}));
}

TEST(DemoServerProgram, VersionRequestIsAnEmptyFormPost) {
    DemoServerProcess server;
    httplib::Client client("127.0.0.1", server.port());
    const auto posted =
        client.Post("/nemrix/pc/common/version", "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 200);
    const json reply = jsonOf(posted);
    EXPECT_EQ(reply["RESULT"], "SUCCESS");
    EXPECT_FALSE(reply["VERSION"].get<std::string>().empty());
    // The same path asked for with GET is not found, so the version is there for a POST alone.
    EXPECT_EQ(client.Get("/nemrix/pc/common/version")->status, 404);
    // The request's line is written just after its answer left.
    const auto logged = [&server] {
        // This reads the stderr file anew at each call, which is what makes polling it useful.
        return server.errorOutput().find("demo server: POST /nemrix/pc/common/version 200") !=
               std::string::npos;
    };
    // The wait is at most 200 rounds of 10 ms, about 2 s, and ends as soon as the line is there.
    // The check after the loop then fails with the whole error output if it never came.
    for (int wait = 0; wait < 200 && !logged(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(logged()) << server.errorOutput();
}

TEST(DemoServerProgram, BadPathsAndOversizedBodiesAreRefused) {
    DemoServerProcess server;
    httplib::Client client("127.0.0.1", server.port());
    // The list mixes plain dots, dots and slashes written as %2e and %2f, an absolute path, a bare
    // folder, a missing file and paths outside the served ones. They all get the same 404, so the
    // reply does not tell which of these reasons applied.
    for (const char* path : {"/nemrix/web/../users.json", "/nemrix/web/%2e%2e/users.json",
                             "/nemrix/web/..%2fusers.json", "/nemrix/update/../../service.json",
                             "/nemrix/update/%2Fetc%2Fpasswd", "/nemrix/web/",
                             "/nemrix/web/nothing-here.html", "/users.json", "/nemrix/nothing"}) {
        const auto result = client.Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 404) << path;
    }
    // A page that does exist in the web folder is served, so the 404s above do not come from the
    // whole folder being absent.
    EXPECT_EQ(client.Get("/nemrix/web/home.html")->status, 200);

    // This body is 102400 bytes, and the server must answer 413 to it instead of reading it as a
    // log-in form.
    const std::string huge(100 * 1024, 'x');
    const auto posted =
        client.Post("/nemrix/loginProcess", huge, "application/x-www-form-urlencoded");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 413);
    // Still serving afterwards.
    EXPECT_EQ(client.Get("/nemrix/os/windows/nemrix.json")->status, 200);
}

TEST(DemoServerProgram, EndsCleanlyOnAStopRequestLeavingNoFilesBehind) {
    // The path is worked out before TMPDIR is set to it, because temp_directory_path follows
    // TMPDIR and would otherwise nest the folder in itself. The name is fixed, so leftovers of an
    // earlier run are cleared first; they would upset the counts below.
    const auto temp = std::filesystem::temp_directory_path() / "demo-server-leftovers";
    std::filesystem::remove_all(temp);
    std::filesystem::create_directories(temp);
    // Only direct children of the folder are counted, not the files inside them.
    const auto entries = [&temp] {
        return std::distance(std::filesystem::directory_iterator(temp),
                             std::filesystem::directory_iterator());
    };
    ::setenv("TMPDIR", temp.c_str(), 1);
    {
        // An empty key folder: the server makes its own temporary one, private, with the
        // signing key readable by its owner only.
        DemoServerProcess server({"--update-key-folder", ""});
        EXPECT_EQ(entries(), 2);  // the helper's folder and the server's
        int keyFolders = 0;
        // The server's folder is known by the key file directly inside it. The helper's folder has
        // none at that level and is skipped, so exactly one match is expected.
        for (const auto& entry : std::filesystem::directory_iterator(temp)) {
            const auto key = entry.path() / "update-key.pem";
            if (!std::filesystem::exists(key)) {
                continue;
            }
            ++keyFolders;
            EXPECT_EQ(std::filesystem::status(entry.path()).permissions(),
                      std::filesystem::perms::owner_all);
            EXPECT_EQ(std::filesystem::status(key).permissions(),
                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
        EXPECT_EQ(keyFolders, 1);
        // An exit code of 0 means that the server ended by itself on SIGTERM, as a killed one
        // gives -1. The server's key folder must be gone by then, which leaves the helper's folder
        // as the one entry. That one goes with the destructor at the end of the block, so the last
        // count is 0.
        EXPECT_EQ(server.stop(), 0);
        EXPECT_EQ(entries(), 1);
    }
    ::unsetenv("TMPDIR");
    EXPECT_EQ(entries(), 0);
    std::filesystem::remove_all(temp);
}

// A key file name already taken (here by a link to a file of someone else's) is never written
// through: the server does not start.
TEST(DemoServerProgram, AKeyFolderWithTheKeysNameTakenIsRefused) {
    const auto folder = std::filesystem::temp_directory_path() / "demo-server-taken-key";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "keys");
    std::ofstream(folder / "victim") << "untouched";
    // The link points at a file that exists, so a server that opened the key's name for writing
    // would change the text in victim. The test checks that text as well as the failed start.
    std::filesystem::create_symlink(folder / "victim", folder / "keys" / "update-key.pem");
    // The server ends before it announces a port, and the helper's constructor turns that into the
    // exception.
    EXPECT_THROW(DemoServerProcess({"--update-key-folder", (folder / "keys").string()}),
                 std::runtime_error);
    std::ifstream victim(folder / "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "untouched");
    std::filesystem::remove_all(folder);
}

TEST(DemoServerProgram, RefusesBadOptionsAndAnUnreadableDataFolder) {
    // These cover a port above 65535, an unknown option, an unknown answer mode, a negative delay
    // and a data folder that does not exist.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--port", "70000"},
                                                      {"--bogus"},
                                                      {"--login-answer", "sometimes"},
                                                      {"--version-delay", "-1"},
                                                      {"--data", "/nonexistent-demo-data"}}) {
        // The braces matter: with round brackets the statement would declare a new variable called
        // arguments, a server with default options, and nothing would be thrown.
        EXPECT_THROW(DemoServerProcess{arguments}, std::runtime_error) << arguments[0];
    }
}

// The answers tests use to see how the client meets a server that misbehaves.
TEST(DemoServerProgram, LogInPostsAreCountedAndAnsweredBadlyOnRequest) {
    // When answered is false there is no reply to look at, so status is not checked.
    struct Case {
        const char* answer;
        bool answered;  // false: the client gets no complete reply
        int status;
    };
    for (const Case c : {Case{"500", true, 500}, Case{"not-json", true, 200},
                         Case{"close", false, 0}, Case{"silent", false, 0}}) {
        DemoServerProcess server({"--login-answer", c.answer});
        httplib::Client client("127.0.0.1", server.port());
        // The silent case ends through this timeout of 2 s; without it the test would wait for the
        // library's longer default.
        client.set_read_timeout(2, 0);
        const auto posted = client.Post("/nemrix/loginProcess", "j_username=x",
                                        "application/x-www-form-urlencoded");
        ASSERT_EQ(static_cast<bool>(posted), c.answered) << c.answer;
        if (posted) {
            EXPECT_EQ(posted->status, c.status) << c.answer;
            // Both answered cases must carry a body that does not parse, including the one whose
            // status is 200.
            EXPECT_TRUE(jsonOf(posted).is_discarded()) << c.answer << ": " << posted->body;
        }
        // The post is counted even when it gets no answer, so a test can tell a request that never
        // arrived from one left unanswered.
        EXPECT_EQ(server.loginPosts(), 1) << c.answer << server.errorOutput();
        // A post held back does not hold up the server's end.
        const auto stopping = std::chrono::steady_clock::now();
        // stop waits 5 s before it kills and then returns -1, so a 0 here already shows that the
        // server ended on request. The time limit below covers the whole call.
        EXPECT_EQ(server.stop(), 0) << c.answer;
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(10));
    }
}

TEST(DemoServerProgram, VersionAnswerCanBeDelayed) {
    DemoServerProcess server({"--version-delay", "1500"});
    httplib::Client client("127.0.0.1", server.port());
    const auto asked = std::chrono::steady_clock::now();
    const json reply =
        jsonOf(client.Post("/nemrix/pc/common/version", "", "application/x-www-form-urlencoded"));
    // The delay is given in milliseconds. The check allows 100 ms less than the 1500 asked for,
    // and sets no upper limit, so a slow machine does not fail it.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1400));
    EXPECT_EQ(reply["RESULT"], "SUCCESS");
}

}  // namespace

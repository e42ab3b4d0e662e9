// "applogin": the real agent finds the installed client through the machine hive and starts it
// for the user who made the request. Running as root, the request comes from an unprivileged
// user and the client must start as that user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "Registry.h"
#include "agent_process.h"
#include "fake_product_server.h"
#include "test_crypto.h"

namespace {

using namespace agenttest;
using nlohmann::json;
namespace registry = platform::registry;

// Head and tail go into agent.conf, the fake server and testKeysFor alike; a change to one place
// alone would leave the sides with different keys.
const std::string kHead = "test-key-head-21chars";
const std::string kTail = "zz";
const std::string kAppId = "APP-1";
const std::string kNonce = "nonce-4711";
const std::string kAppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
// The same number is spelled out in postAsUser's setpriv command; change both together.
constexpr uid_t kNobody = 65534;

// Gives each test its own folder, machine hive, fake product server and running agent. A test
// scripts the server's answer, posts a request with postAsUser, then looks at the reply, at the
// record the started program leaves and at the agent's log.
class AppLoginTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp creates the folder for its owner alone; the unprivileged caller and the client
        // started for it must be able to pass through.
        std::filesystem::permissions(folder_.path(), std::filesystem::perms(0755));
        std::filesystem::create_directories(folder_.path() / "nemrixServiceAgent");
        writeFile(folder_.path() / "nemrixServiceAgent" / "agent.conf",
                  "KeyHead=" + kHead + "\nKeyTail=" + kTail + "\n");
        // The installed client, in a folder its user may write its record into.
        install_ = folder_.path() / "install dir";
        std::filesystem::create_directories(install_);
        std::filesystem::permissions(install_, std::filesystem::perms(0777));
        // The recorder takes the client's file name, so what the agent starts writes down how it
        // was started.
        std::filesystem::copy_file(NEMRIX_ARG_RECORDER_EXE, install_ / "nemrix");

        ::setenv("NEMRIX_HKLM_PATH", (folder_.path() / "HKLM.db").c_str(), 1);
        // This process writes the hive itself, so NEMRIX_HKLM_PATH has to be set before; the agent
        // is given the same file below.
        registerClient(install_ / "nemrix");

        port_ = freeLoopbackPort();
        agent_ = std::make_unique<AgentProcess>(
            folder_.path(), folder_.path() / "HKLM.db",
            std::vector<std::string>{"-port", std::to_string(port_)});
        ASSERT_TRUE(agent_->waitUntilServing(port_)) << agent_->stderrText();
    }

    static void registerClient(const std::filesystem::path& exe) {
        auto key =
            registry::Key::open(registry::Root::LocalMachine, kAppPaths + "nemrix_demo", true);
        key->writeString("", exe.string());
    }

    // The lambda keeps its own copy of requestData because it runs only when the agent's request
    // reaches the server, after this function has returned. The answer is signed for that
    // particular request.
    void answerAppLogin(const json& requestData) {
        server_.script([requestData](const Relayed& request) {
            return Answer{200, FakeProductServer::signedAnswer(
                                   request, answerClaims("applogin", requestData))};
        });
    }

    // Builds what a caller posts: a token signed with keys derived from head, app ID, tail and
    // nonce, and an encrypted Info part. ServerURL names the fake server, and the expiry is
    // counted from this call, 600 seconds ahead.
    std::string callerBody() const {
        const TestKeys keys = testKeysFor(kHead, kAppId, kTail, kNonce);
        const json claims = {{"AppID", kAppId},          {"ServerURL", server_.url()},
                             {"AppInstallName", "demo"}, {"AppExeName", "nemrix"},
                             {"Nonce", kNonce},          {"exp", std::time(nullptr) + 600}};
        return json{{"AppID", kAppId},
                    {"Token", makeJwt(keys.tokenKey, claims)},
                    {"Info", encryptForTest(keys, makeJwt(keys.tokenKey, {{"Command", "info"}}))}}
            .dump();
    }

    // Posts from a separate process with its own session environment; as root that process
    // runs as nobody, since the client is never started for root.
    json postAsUser(bool dropToNobody) const {
        // The body travels in a file, readable to others through mode 0644, since the posting
        // process may no longer be root when it opens it.
        const auto bodyFile = folder_.path() / "body.json";
        writeFile(bodyFile, callerBody());
        ::chmod(bodyFile.c_str(), 0644);
        // The empty ProxyHandler keeps a proxy set in the environment from catching the loopback
        // request. The script uses single quotes only, because the shell command wraps it in
        // double quotes.
        const std::string python =
            "import sys,urllib.request as u;"
            "o=u.build_opener(u.ProxyHandler({}));"
            "r=u.Request(sys.argv[1],data=open(sys.argv[2],'rb').read(),"
            "headers={'Content-Type':'application/json'});"
            "print(o.open(r,timeout=30).read().decode())";
        // DISPLAY=:77 is set for the caller alone, not for the agent, so finding it in the
        // client's record shows that it was taken from the calling process.
        const std::string command =
            std::string(dropToNobody ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "") +
            "env DISPLAY=:77 /usr/bin/python3 -c \"" + python +
            "\" http://127.0.0.1:" + std::to_string(port_) + "/agent/work '" + bodyFile.string() +
            "'";
        std::string output;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
                output.append(buffer, got);
            }
            ::pclose(pipe);
        }
        // With exceptions turned off, output that is not JSON becomes a discarded value instead of
        // throwing here.
        return json::parse(output, nullptr, false);
    }

    // Waits up to 1500 times 20 ms, about 30 seconds, for the record. If none appears, readFile
    // returns an empty text and the caller's comparison fails.
    std::string recordOfStart() const {
        const auto record = install_ / "started-as";
        for (int attempt = 0; attempt < 1500 && !std::filesystem::exists(record); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return readFile(record);
    }

    std::string log() const { return agent_->settledLog(); }

    // Members go in reverse order, so the agent object is destroyed before the server it talks to
    // and the folder it works in.
    TempDir folder_;
    std::filesystem::path install_;
    FakeProductServer server_{kHead, kTail};
    std::unique_ptr<AgentProcess> agent_;
    int port_ = 0;
};

// Custom holds quotes and a backslash to show that they reach the client's file unchanged. Run
// without root, the test expects the client under the test's own user instead of nobody.
TEST_F(AppLoginTest, StartsTheInstalledClientAsTheCallingUserWithLoginArguments) {
    const bool root = ::geteuid() == 0;
    answerAppLogin({{"UserID", "C01.kim"}, {"Custom", "say \"hi\" \\ there"}});

    const json reply = postAsUser(root);
    EXPECT_EQ(reply["Error"], "") << reply.dump();

    const uid_t expectedUid = root ? kNobody : ::geteuid();
    const std::string record = recordOfStart();
    // The one-time texts are on no command line: the client gets the path of a private file.
    const std::string head = "uid=" + std::to_string(expectedUid) + "\n" +
                             "cwd=" + install_.string() + "\n" +
                             "DISPLAY=:77\n"
                             "arg=/nemrix_login\n"
                             "arg=C01.kim\n"
                             "arg=/nemrix_credential\n"
                             "arg=";
    // An assertion that stops the test: the path below is cut out by the length of head, which
    // means nothing unless the record begins with it.
    ASSERT_EQ(record.substr(0, head.size()), head) << record;
    // The path is the rest of the last "arg=" line, up to its newline.
    const std::string path =
        record.substr(head.size(), record.find('\n', head.size()) - head.size());
    const std::string fileText =
        json{{"info1", "/auth_nonce"}, {"info2", kNonce}, {"info3", "say \"hi\" \\ there"}}.dump();
    // Comparing the whole remainder also proves that no further argument follows the path.
    EXPECT_EQ(
        record.substr(head.size() + path.size()),
        "\nfile-mode=600 file-owner=" + std::to_string(expectedUid) + "\nfile=" + fileText + "\n");
    // The record shows that the client could read the file; by now it must be gone, while its
    // folder is still there to be examined.
    EXPECT_FALSE(std::filesystem::exists(path));
    struct stat folder {};
    ASSERT_EQ(::stat(std::filesystem::path(path).parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_uid, expectedUid);
    // 077 covers the rights of group and others: a mode of 0700 leaves 0, whereas 0750 would leave
    // 050 and fail.
    EXPECT_EQ(folder.st_mode & 077, 0u);
    EXPECT_EQ(log().find(kNonce), std::string::npos) << log();
    EXPECT_NE(log().find("[INFO] WorkAppLogin : demo : nemrix : C01.kim\n"), std::string::npos);
    EXPECT_NE(
        log().find("[INFO] WorkAppLogin : installExeName : " + (install_ / "nemrix").string()),
        std::string::npos);
}

// Posts without dropping root, so the caller itself is root and the agent must refuse.
TEST_F(AppLoginTest, NeverStartsTheClientForRoot) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a request as root";
    }
    answerAppLogin({{"UserID", "C01.kim"}, {"Custom", "c"}});
    const json reply = postAsUser(false);
    EXPECT_EQ(reply["Error"], "execute app");
    // The error reply is already in, so absence is checked directly, without the long wait of
    // recordOfStart.
    EXPECT_FALSE(std::filesystem::exists(install_ / "started-as"));
    EXPECT_NE(log().find("never started as root"), std::string::npos) << log();
}

// The cases run in order against one agent and one hive, and their effects add up: the program
// deleted in the third is still missing in the fourth, which nevertheless expects the complaint
// about the registration.
TEST_F(AppLoginTest, MissingValuesOrInstallationAreReported) {
    struct Case {
        const char* name;
        json requestData;
        std::function<void()> prepare;
        std::string error;
        std::string logged;
    };
    const auto exe = install_ / "nemrix";
    // The last two share a reply and differ only in the log. Since the log keeps growing over the
    // cases, each logged text has to be distinct, or an earlier line could satisfy a later case.
    const std::vector<Case> cases = {
        {"no user id", {{"Custom", "c"}}, [] {}, "empty UserID", "empty UserID : empty UserID"},
        {"no custom",
         {{"UserID", "u"}, {"Custom", ""}},
         [] {},
         "empty Custom",
         "empty Custom : empty Custom"},
        {"program deleted",
         {{"UserID", "u"}, {"Custom", "c"}},
         [exe] { std::filesystem::remove(exe); },
         "not installed app",
         "not installed app : not exists app exe : " + exe.string()},
        {"not registered",
         {{"UserID", "u"}, {"Custom", "c"}},
         [] { registry::Key::deleteTree(registry::Root::LocalMachine, kAppPaths + "nemrix_demo"); },
         "not installed app",
         "not installed app : not exists install info : demo"},
    };
    for (const auto& test : cases) {
        test.prepare();
        answerAppLogin(test.requestData);
        // Drops root where needed, so that the refusal to start for root cannot hide the error
        // under examination.
        const json reply = postAsUser(::geteuid() == 0);
        EXPECT_EQ(reply["Error"], test.error) << test.name;
        EXPECT_NE(log().find("[ERROR] Work : work error : applogin : " + test.logged + "\n"),
                  std::string::npos)
            << test.name << "\n"
            << log();
    }
    EXPECT_FALSE(std::filesystem::exists(install_ / "started-as"));
}

}  // namespace

// The launcher's update run as a user meets it: the real launcher against the demo server on
// loopback, a temporary installation with a recording stand-in client, real hives.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <signal.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <thread>

#include "LauncherWorld.h"
#include "Process.h"
#include "Registry.h"
#include "ZipFixture.h"

namespace {

namespace reg = platform::registry;

const std::string ClientBytes = LauncherWorld::clientProgram().toStdString();

// An entry; the server adds its archive's hash unless one is given here.
QByteArray Entry(const char* name, const char* zip, const char* unzipName, const char* unzipPath,
                 const char* version, const std::optional<QString>& sha256 = std::nullopt) {
    return QStringLiteral(R"({"Name":"%1","ZipName":"%2","UnzipName":"%3","UnzipPath":"%4",)"
                          R"("Must":true,"RequiredVer":0,"Version":"%5"%6})")
        .arg(name, zip, unzipName, unzipPath, version,
             sha256 ? QStringLiteral(R"(,"Sha256":"%1")").arg(*sha256) : QString())
        .toUtf8();
}

// head: fields before the list ("Serial":3, ...); the server adds a serial and the full
// archive's hash where they are missing.
QByteArray Manifest(const QList<QByteArray>& entries, const QByteArray& head = {}) {
    return "{" + head + "\"List\":[" + entries.join(',') + "]}";
}

QString Sha256Of(const QString& path) {
    return QString::fromLatin1(
        QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256).toHex());
}

// The standard full update: the full archive and a language file the manifest adds.
void PrepareFullUpdate(LauncherWorld& world, const QByteArray& head = {}) {
    world.writeArchive({"_full_.zip", {{"nemrix", ClientBytes}, {"full.txt", "full"}}});
    world.writeArchive({"lang.zip", {{"lang/lang_1042.dat", "new language"}}});
    world.writeManifest(
        Manifest({Entry("lang", "lang.zip", "lang/lang_1042.dat", "plugin", "1.0.0")}, head));
}

// The standard update: a newer client and a missing language file.
void PrepareUpdate(LauncherWorld& world) {
    world.writeArchive({"client.zip", {{"nemrix", ClientBytes}, {"version.txt", "new"}}});
    world.writeArchive({"lang.zip", {{"lang/lang_1042.dat", "new language"}}});
    world.writeManifest(
        Manifest({Entry("nemrix", "client.zip", "nemrix", "", "1.0.1"),
                  Entry("lang", "lang.zip", "lang/lang_1042.dat", "plugin", "1.0.0")}));
}

void ExpectOldInstallation(const LauncherWorld& world) {
    EXPECT_EQ(ReadAll(world.install("nemrix")).toStdString(), ClientBytes);
    EXPECT_FALSE(QFileInfo::exists(world.install("version.txt")));
    EXPECT_FALSE(QFileInfo::exists(world.install("full.txt")));
    EXPECT_EQ(ReadAll(world.install("plugin/data.dat")), "old data");
    EXPECT_FALSE(QFileInfo::exists(world.install("plugin/lang/lang_1042.dat")));
    EXPECT_FALSE(world.updateValue("CurrentCount"));
    EXPECT_FALSE(world.updateValue("MustCount"));
    EXPECT_FALSE(world.updateValue("InstallVer"));
}

std::string Context(const LauncherWorld& world) {
    return "boxes:\n" + world.boxes().toStdString() + "\nlog:\n" +
           world.launcherLog().join('\n').toStdString();
}

TEST(LauncherUpdate, APartUpdatePutsTheNewFilesInPlaceAndRestartsTheClient) {
    LauncherWorld world;
    PrepareUpdate(world);
    // Archivers on Windows separate folders with "\".
    world.writeArchive({"lang.zip", {{"lang\\lang_1042.dat", "new language"}}});
    world.startServer();
    world.trustServerKey();
    world.startClient();
    ASSERT_TRUE(world.waitForClientRuns(1));

    ASSERT_EQ(world.runLauncher(UpdateArguments("part", world.updateUrl())), 0);
    EXPECT_EQ(world.boxes(), "") << Context(world);
    EXPECT_EQ(ReadAll(world.install("version.txt")), "new");
    EXPECT_TRUE(QFileInfo(world.install("nemrix")).isExecutable());
    EXPECT_EQ(ReadAll(world.install("plugin/lang/lang_1042.dat")), "new language");
    EXPECT_EQ(ReadAll(world.install("plugin/data.dat")), "old data");
    EXPECT_EQ(world.updateValue("CurrentCount"), 10u);
    EXPECT_EQ(world.updateValue("MustCount"), 2u);
    EXPECT_FALSE(world.updateValue("InstallVer")) << "written by a full update only";
    EXPECT_EQ(world.installedSerial(), 1u) << "the manifest's serial is kept";
    ASSERT_TRUE(world.waitForClientRuns(2)) << Context(world);
    EXPECT_EQ(world.clientRuns().last(), world.install("nemrix") + " /nemrix_update");
    EXPECT_TRUE(world.launcherLog().filter("Check Main : Update Check : ").first().endsWith(" : 1"))
        << "the running client was asked to end";
    // Every folder of the update work is private, the first one made at start included.
    const QString update = world.root("common/Zephlor/update/");
    const QStringList runs = QDir(update + "part").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(runs.size(), 1);
    for (const QString& folder : {update, update + "part", update + "part/" + runs.first()}) {
        EXPECT_EQ(QFileInfo(folder).permissions() &
                      ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            << folder.toStdString();
    }
}

// A root launcher with no user to act for still updates the root-owned installation, but
// starts no client and says so.
TEST(LauncherUpdate, ARootLauncherWithNoUserToActForUpdatesButStartsNoClient) {
    LauncherWorld world;
    PrepareUpdate(world);
    world.startServer();
    world.trustServerKey();
    ::unsetenv("SUDO_UID");

    ASSERT_EQ(world.runLauncher(UpdateArguments("part", world.updateUrl())), 0);
    EXPECT_EQ(ReadAll(world.install("version.txt")), "new");
    EXPECT_EQ(world.updateValue("CurrentCount"), 10u);
    EXPECT_TRUE(world.boxes().contains("sudo 또는 pkexec로 실행해 주세요.")) << Context(world);
    EXPECT_FALSE(world.launcherLog().filter("StartMainProgram Refused : ").isEmpty());
    EXPECT_TRUE(world.clientRuns().isEmpty()) << "no client was started";
}

// The installation's key here is the file beside the launcher, not the machine hive's value.
TEST(LauncherUpdate, AFullUpdateUnpacksTheFullArchiveThenAppliesTheManifest) {
    LauncherWorld world;
    PrepareFullUpdate(world, R"("Serial":7,)");
    world.startServer();
    ASSERT_TRUE(
        QFile::copy(world.root("key/update-public.pem"), world.install("update-public.pem")));
    world.setInstalledSerial(7);

    ASSERT_EQ(world.runLauncher(UpdateArguments("full", world.updateUrl())), 0);
    EXPECT_EQ(world.boxes(), "") << Context(world);
    EXPECT_EQ(ReadAll(world.install("full.txt")), "full");
    EXPECT_EQ(ReadAll(world.install("plugin/lang/lang_1042.dat")), "new language");
    EXPECT_EQ(world.updateValue("InstallVer"), 4u);
    EXPECT_EQ(world.updateValue("CurrentCount"), 10u);
    EXPECT_EQ(world.launcherLog().filter("UpdateInfoRequestDone").size(), 1)
        << "the manifest verified first is applied after the full archive";
    ASSERT_TRUE(world.waitForClientRuns(1));
    EXPECT_EQ(world.clientRuns().last(), world.install("nemrix") + " /nemrix_update");
}

// Each failure ends with the stop box, the old installation untouched and the old client back.
TEST(LauncherUpdate, EveryFailureStopsWithTheBoxAndLeavesTheOldInstallation) {
    struct Case {
        const char* name;
        std::function<void(LauncherWorld&)> prepare;
        std::string brokenArchive;
        const char* boxText;
    };
    const std::vector<Case> cases = {
        {"archive answered 404",
         [](LauncherWorld& world) {
             PrepareUpdate(world);
             world.writeManifest(Manifest({Entry("nemrix", "client.zip", "nemrix", "", "1.0.1"),
                                           Entry("lang", "lang.zip", "lang/lang_1042.dat", "plugin",
                                                 "1.0.0", Sha256Of(world.update("lang.zip")))}));
             QFile::remove(world.update("lang.zip"));
         },
         "", "업데이트가 중지되었습니다."},
        {"corrupt archive",
         [](LauncherWorld& world) {
             PrepareUpdate(world);
             QByteArray bytes = ReadAll(world.update("lang.zip"));
             bytes.replace("new language", "NEW LANGUAGE");
             WriteAll(world.update("lang.zip"), bytes);
         },
         "", "업데이트 에러"},
        {"archive cut to half",
         [](LauncherWorld& world) {
             PrepareUpdate(world);
             const QByteArray bytes = ReadAll(world.update("lang.zip"));
             WriteAll(world.update("lang.zip"), bytes.left(bytes.size() / 2));
         },
         "", "업데이트 에러"},
        {"entry leaving its folder",
         [](LauncherWorld& world) {
             PrepareUpdate(world);
             world.writeArchive({"lang.zip", {{"../../escaped.txt", "escaped"}}});
         },
         "", "업데이트 에러"},
        {"tampered archive with a hash", PrepareUpdate, "lang.zip", "SHA-256"},
        {"manifest naming a path outside the installation",
         [](LauncherWorld& world) {
             PrepareUpdate(world);
             world.writeManifest(
                 Manifest({Entry("lang", "lang.zip", "lang_1042.dat", "../../outside", "1.0.0")}));
         },
         "", "업데이트 체크 에러"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherWorld world;
        c.prepare(world);
        world.startServer(c.brokenArchive);
        world.trustServerKey();
        world.startClient();
        ASSERT_TRUE(world.waitForClientRuns(1));
        ASSERT_EQ(world.runLauncher(UpdateArguments("part", world.updateUrl())), 0);
        EXPECT_TRUE(world.boxes().contains(QString::fromUtf8(c.boxText))) << Context(world);
        EXPECT_TRUE(world.boxes().startsWith("제플로 메신저\n")) << Context(world);
        // The client archive came first and is in place; nothing of the failed one is.
        EXPECT_FALSE(QFileInfo::exists(world.install("plugin/lang/lang_1042.dat")));
        EXPECT_FALSE(QFileInfo::exists(world.root("escaped.txt")));
        EXPECT_FALSE(QFileInfo::exists(world.root("install/../escaped.txt")));
        EXPECT_FALSE(world.updateValue("CurrentCount"));
        EXPECT_FALSE(world.updateValue("MustCount"));
        ASSERT_TRUE(world.waitForClientRuns(2)) << "the old client comes back";
        EXPECT_EQ(world.clientRuns().last(), world.install("nemrix"));
    }
}

// A server that announces the archive's length and closes the connection halfway through it.
TEST(LauncherUpdate, ATransferCutShortStopsTheRun) {
    LauncherWorld world;
    PrepareUpdate(world);
    const QByteArray manifest = Manifest({Entry("nemrix", "client.zip", "nemrix", "", "1.0.1",
                                                Sha256Of(world.update("client.zip")))},
                                         R"("Serial":1,)");
    const std::string signature = world.signWithOtherKey(manifest).toStdString();
    world.trustOtherKey();
    const std::string archive = ReadAll(world.update("client.zip")).toStdString();
    httplib::Server server;
    server.Get("/update/update.json", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(manifest.toStdString(), "application/json");
    });
    server.Get("/update/update.json.sig",
               [&](const httplib::Request&, httplib::Response& response) {
                   response.set_content(signature, "text/plain");
               });
    server.Get("/update/(.+)", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(archive.size(), "application/octet-stream",
                                      [&](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset >= archive.size() / 2) {
                                              return false;  // the connection ends here
                                          }
                                          sink.write(archive.data(), archive.size() / 2);
                                          return true;
                                      });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    world.startClient();
    ASSERT_TRUE(world.waitForClientRuns(1));
    const int exitCode = world.runLauncher(
        UpdateArguments("part", QStringLiteral("http://127.0.0.1:%1/update").arg(port)));
    server.stop();
    serving.join();
    ASSERT_EQ(exitCode, 0);
    EXPECT_TRUE(world.boxes().contains("업데이트가 중지되었습니다.")) << Context(world);
    ExpectOldInstallation(world);
    ASSERT_TRUE(world.waitForClientRuns(2)) << "the old client comes back";
}

// An update the installation cannot trust is refused at its signed manifest: nothing of an
// archive is fetched, unpacked or run, the old installation stays, and its client runs.
TEST(LauncherUpdate, AnUpdateTheInstallationCannotTrustIsRefusedBeforeAnyDownload) {
    struct Case {
        const char* name;
        const char* mode;
        std::function<void(LauncherWorld&)> prepare;
        const char* boxText;
        bool clientStopped;  // no: refused before the client was asked to end
    };
    const std::vector<Case> cases = {
        {"full mode, a signature by another key", "full",
         [](LauncherWorld& world) {
             PrepareFullUpdate(world);
             world.trustOtherKey();
         },
         "signature does not match", true},
        {"part mode, a signature by another key", "part",
         [](LauncherWorld& world) {
             PrepareUpdate(world);
             world.trustOtherKey();
         },
         "signature does not match", true},
        {"full mode, no key installed", "full",
         [](LauncherWorld& world) { PrepareFullUpdate(world); },
         "no update public key is installed", false},
        {"full mode, a key file others may write", "full",
         [](LauncherWorld& world) {
             PrepareFullUpdate(world);
             QFile::copy(world.root("key/update-public.pem"), world.install("update-public.pem"));
             QFile::setPermissions(world.install("update-public.pem"),
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther);
         },
         "no update public key is installed", false},
        {"full mode, no hash of the full archive", "full",
         [](LauncherWorld& world) {
             PrepareFullUpdate(world, R"("FullSha256":"",)");
             world.trustServerKey();
         },
         "no SHA-256 of _full_.zip", true},
        {"part mode, an archive without its hash", "part",
         [](LauncherWorld& world) {
             PrepareUpdate(world);
             world.writeManifest(Manifest(
                 {Entry("lang", "lang.zip", "lang/lang_1042.dat", "plugin", "1.0.0", QString())}));
             world.trustServerKey();
         },
         "\"Sha256\" is missing", true},
        {"full mode, a serial below the installed one", "full",
         [](LauncherWorld& world) {
             PrepareFullUpdate(world, R"("Serial":4,)");
             world.trustServerKey();
             world.setInstalledSerial(5);
         },
         "serial 4 is below the installed 5", true},
        {"part mode, a serial below the installed one", "part",
         [](LauncherWorld& world) {
             PrepareUpdate(world);
             world.trustServerKey();
             world.setInstalledSerial(2);
         },
         "serial 1 is below the installed 2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherWorld world;
        world.startServer();
        c.prepare(world);
        world.startClient();
        ASSERT_TRUE(world.waitForClientRuns(1));
        ASSERT_EQ(world.runLauncher(UpdateArguments(c.mode, world.updateUrl())), 0);
        EXPECT_TRUE(world.boxes().contains("업데이트 체크 에러")) << Context(world);
        EXPECT_TRUE(world.boxes().contains(c.boxText)) << Context(world);
        EXPECT_FALSE(world.launcherLog().filter("GetUpdateJsonInfo Error: ").isEmpty());
        ExpectOldInstallation(world);
        EXPECT_TRUE(world.launcherLog().filter("DocBegin").isEmpty()) << "nothing was downloaded";
        if (c.clientStopped) {
            ASSERT_TRUE(world.waitForClientRuns(2)) << "the old client comes back";
            EXPECT_EQ(world.clientRuns().last(), world.install("nemrix"));
        } else {
            EXPECT_EQ(world.clientRuns().size(), 1) << "the client was left running";
            EXPECT_EQ(world.runningClients().size(), 1u);
        }
    }
}

// Folders of the update work that another user made or may change are not worked in; with no
// place left the run ends before it stops the client.
TEST(LauncherUpdate, AWorkFolderAnotherUserCouldChangeIsNeverUsed) {
    LauncherWorld world;
    const QString machine = world.root("common/Zephlor/update");
    QDir().mkpath(machine);
    ASSERT_EQ(::chown(QFile::encodeName(machine).constData(), LauncherWorldUser, LauncherWorldUser),
              0);
    QDir().mkpath(world.root("elsewhere"));
    QDir().mkpath(world.root("home/.local/share/Zephlor"));
    ASSERT_TRUE(
        QFile::link(world.root("elsewhere"), world.root("home/.local/share/Zephlor/update")));
    world.startClient();
    ASSERT_TRUE(world.waitForClientRuns(1));

    // No server: nothing is asked of one.
    ASSERT_EQ(world.runLauncher(UpdateArguments("part", "http://127.0.0.1:1/")), 0);
    EXPECT_EQ(world.boxes(),
              "제플로 메신저\n업데이트가 중지되었습니다.\r\n\r\n"
              "상황이 지속될 경우 프로그램을 다시 설치해주세요.\n\n")
        << Context(world);
    EXPECT_FALSE(world.launcherLog().filter("WorkFolder Error : ").isEmpty()) << Context(world);
    EXPECT_TRUE(QDir(machine).isEmpty());
    EXPECT_TRUE(QDir(world.root("elsewhere")).isEmpty());
    ExpectOldInstallation(world);
    EXPECT_EQ(world.runningClients().size(), 1u) << "the client was left running";
}

TEST(LauncherUpdate, AServerWithoutTheManifestIsAskedSixTimes) {
    LauncherWorld world;
    world.startServer();
    world.trustServerKey();
    // A language whose file is missing leaves the built-in texts.
    reg::Key::open(reg::Root::CurrentUser, "Software\\Zephlor", true)
        ->writeString("InstallLang", "1042");
    ASSERT_EQ(world.runLauncher(UpdateArguments("part", world.updateUrl())), 0);
    EXPECT_TRUE(world.boxes().contains("업데이트 정보 다운로드 실패")) << Context(world);
    EXPECT_EQ(world.launcherLog().filter("UpdateInfoRequestDone").size(), 6);
    EXPECT_TRUE(world.launcherLog().filter("InstallLang : ").first().endsWith("InstallLang : "));
    ExpectOldInstallation(world);
}

TEST(LauncherUpdate, AServerThatNeverAnswersEndsInTheStopBoxAfterSixTries) {
    LauncherWorld world;
    world.trustOtherKey();
    const SilentPort silent;
    ASSERT_EQ(world.runLauncher(UpdateArguments(
                  "part", QStringLiteral("http://127.0.0.1:%1/").arg(silent.port()))),
              0);
    EXPECT_TRUE(world.boxes().contains("업데이트 정보 다운로드 실패")) << Context(world);
    ExpectOldInstallation(world);
}

// Killed at any step, the launcher leaves files that are each whole, old or new, and a client
// that runs.
TEST(LauncherUpdate, KilledAtAnyStepTheInstallationStaysRunnable) {
    for (const char* step : {"Update Start", "UpdateInfoDocEnd", "HttpCliUpdateFilesDocBegin",
                             "Unzip Start", "Unzip End", "UpdateComplete"}) {
        SCOPED_TRACE(step);
        LauncherWorld world;
        PrepareUpdate(world);
        world.startServer();
        world.trustServerKey();
        const pid_t launcher = world.startLauncher(UpdateArguments("part", world.updateUrl()));
        ASSERT_TRUE(world.waitForLog(step)) << Context(world);
        ::kill(launcher, SIGKILL);
        ASSERT_TRUE(world.waitForLauncher(launcher));
        world.stopInstalledPrograms();

        EXPECT_EQ(ReadAll(world.install("nemrix")).toStdString(), ClientBytes);
        const QByteArray version = ReadAll(world.install("version.txt"));
        EXPECT_TRUE(version.isEmpty() || version == "new");
        const QByteArray language = ReadAll(world.install("plugin/lang/lang_1042.dat"));
        EXPECT_TRUE(language.isEmpty() || language == "new language");
        const int runs = static_cast<int>(world.clientRuns().size());
        world.startClient({"--once"});
        EXPECT_TRUE(world.waitForClientRuns(runs + 1)) << "the installed client runs";
    }
}

// The agent's archive of the next release replaces the installed agent (the build's own) and
// starts its service (the machine hive's record backend); a later manifest without the agent
// removes it.
TEST(LauncherUpdate, TheServiceAgentIsUpdatedStartedAndLaterRemoved) {
    LauncherWorld world;
    const QString agent = world.install("service/nemrixServiceAgent/nemrix-serviceAgent");
    QDir().mkpath(QFileInfo(agent).path());
    ASSERT_TRUE(QFile::copy(NEMRIX_AGENT_EXE, agent));
    world.writeArchive({"agent.zip", {{"nemrix-serviceAgent", ClientBytes}}});
    world.writeManifest(Manifest({Entry("nemrixServiceAgent", "agent.zip", "nemrix-serviceAgent",
                                        "service/nemrixServiceAgent", NEMRIX_NEXT_RELEASE)}));
    world.startServer();
    world.trustServerKey();
    const std::string record = "System\\CurrentControlSet\\Services\\nemrixServiceAgent";

    ASSERT_EQ(world.runLauncher(UpdateArguments("part", world.updateUrl())), 0);
    EXPECT_EQ(world.boxes(), "") << Context(world);
    EXPECT_EQ(ReadAll(agent).toStdString(), ClientBytes) << Context(world);
    const auto key = reg::Key::open(reg::Root::LocalMachine, record, false);
    ASSERT_TRUE(key) << Context(world);
    EXPECT_EQ(key->readString("ImagePath"), "\"" + agent.toStdString() + "\" -port 57880");
    EXPECT_EQ(key->readDword("Start"), 2u);
    EXPECT_TRUE(world.clientRuns().contains(agent + " -port 57880")) << Context(world);
    EXPECT_EQ(platform::process::findByExecutable(agent.toStdString()).size(), 1u);

    world.writeManifest(Manifest({Entry("lang", "lang.zip", "x.dat", "", "1.0.0")}));
    world.writeArchive({"lang.zip", {{"x.dat", "x"}}});
    ASSERT_EQ(world.runLauncher(UpdateArguments("part", world.updateUrl())), 0);
    EXPECT_EQ(world.boxes(), "") << Context(world);
    EXPECT_FALSE(reg::Key::exists(reg::Root::LocalMachine, record));
    EXPECT_TRUE(platform::process::findByExecutable(agent.toStdString()).empty());
    EXPECT_TRUE(world.launcherLog().contains(
        world.launcherLog().filter("NemrixServiceAgentStopService : Success Uninstall").value(0)));
}

}  // namespace

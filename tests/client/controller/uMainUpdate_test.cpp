// The logged-on update check against a server on 127.0.0.1: which offer the main window's update
// bar shows for the server's counters and web version; and which signed manifest the launcher's
// refresh trusts.

#include "uMainUpdate.h"

#include "RecordingDmMainHost.h"
#include "Registry.h"
#include "ServiceInfoFixture.h"
#include "TestHttpServer.h"
#include "TestKeyPair.h"
#include "WindowTestSupport.h"
#include "uMainDM.h"
#include "uMainFrm.h"
#include "uProductInfo.h"
#include "uRegInfo.h"

#include <httplib.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// What the server announces and the bar expected for it. barKind is compared only when shown is
// true, so its value in the other rows has no effect.
struct Row {
    const char* name;
    int installVer, currentCount, mustCount;  // the server's
    const char* serverWebVersion;
    bool shown;
    int barKind;
};

TEST(LogonUpdateCheck, TheUpdateBarOffersWhatTheServerAnnounces) {
    // The handlers run on the server's threads while the test rewrites the answers, so both
    // answers are read and written under this lock.
    std::mutex lock;
    QByteArray serviceInfo;
    std::string version;
    TestHttpServer server;
    server.Routes().Get("/nemrix/os/windows/nemrix.json",
                        [&](const httplib::Request&, httplib::Response& reply) {
                            std::lock_guard guard(lock);
                            reply.set_content(serviceInfo.toStdString(), "application/json");
                        });
    server.Routes().Post("/nemrix/pc/common/version",
                         [&](const httplib::Request&, httplib::Response& reply) {
                             std::lock_guard guard(lock);
                             reply.set_content(version, "application/json");
                         });
    server.Start();
    RecordingDmMainHost host(server.Url("/nemrix/os/windows/nemrix.json"));
    DmMain = new TDmMain(host);
    FrmNemrix = new TFrmNemrix();
    ProductInstallInfo.InstallVer = 5;
    ProductInstallInfo.CurrentCount = 10;
    ProductInstallInfo.MustCount = 3;
    ProductInstallInfo.IgnoreCount = 10;
    QString stored;
    TRegInfo::GetWebVersion(QStringLiteral("2.0"), stored);

    // Against the client's 5, 10, 3 and web version 2.0, a current count of 12 gives kind 2, with
    // or without the higher must count of 4. An install version of 6 gives kind 3 although the
    // counts and the web version rose too. A web version of 2.1 alone gives kind 4.
    const Row rows[] = {
        {"latest", 5, 10, 3, "2.0", false, 0},     {"optional", 5, 12, 3, "2.0", true, 2},
        {"required", 5, 12, 4, "2.0", true, 2},    {"reinstall", 6, 12, 4, "2.1", true, 3},
        {"web changed", 5, 10, 3, "2.1", true, 4}, {"no answer", -1, 10, 3, "", false, -1},
    };
    TMainUpdate update;
    for (const Row& row : rows) {
        {
            // The scope ends before the check starts, since a handler waiting for this lock could
            // not answer while the test waits for the bar.
            std::lock_guard guard(lock);
            serviceInfo = ServiceInfoWithCounters(row.installVer, row.currentCount, row.mustCount);
            version =
                std::string(R"({"RESULT":"SUCCESS","VERSION":")") + row.serverWebVersion + R"("})";
        }
        // Starts the bar in the opposite state, so the wait below ends only when the check has
        // changed it. The wait reads isHidden because the window itself is not shown here, and
        // isVisible would stay false.
        FrmNemrix->PnlMainInfoUpdate->setVisible(!row.shown);
        // No row expects -100, so a tag left by the row before cannot satisfy the wait.
        FrmNemrix->LblMainInfoUpdateTag = -100;
        update.CheckUpdateInLogon();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !FrmNemrix->PnlMainInfoUpdate->isHidden() == row.shown; }, 10000))
            << row.name;
        if (row.shown) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return FrmNemrix->LblMainInfoUpdateTag == row.barKind; }, 10000))
                << row.name << " " << FrmNemrix->LblMainInfoUpdateTag;
        }
    }
    delete FrmNemrix;
    FrmNemrix = nullptr;
    delete DmMain;
    DmMain = nullptr;
}

// The client's refresh of the launcher takes the update folder's signed manifest as the
// launcher's run does: a serial is required, and the user's own record counts.
TEST(LauncherRefresh, TheSignedManifestFollowsTheLaunchersSerialRule) {
    namespace reg = platform::registry;
    const TestKeyPair key;
    reg::Key::open(reg::Root::LocalMachine, "Software\\Zephlor", true)
        ->writeString("UpdatePublicKey", key.publicPem.toStdString());
    const QString digest(64, u'a');
    // Signs the very bytes it checks, so the signature fits each manifest and a problem found lies
    // in the content or the serial record. An empty answer means no problem.
    const auto problem = [&](const QByteArray& manifest) {
        return TMainUpdate::SignedDigestProblem(manifest, key.Sign(manifest), "launcher", digest);
    };
    const QByteArray entry = R"({"Name":"launcher","Sha256":")" + digest.toLatin1() + R"("})";
    const QByteArray withSerial = R"({"Serial":3,"List":[)" + entry + "]}";
    EXPECT_EQ(problem(withSerial), "");
    EXPECT_EQ(problem(R"({"List":[)" + entry + "]}"), "\"Serial\" is missing or negative");

    auto user = reg::Key::open(reg::Root::CurrentUser, "Software\\Zephlor\\Update", true);
    user->writeDword("UpdateSerial", 4);
    EXPECT_EQ(problem(withSerial), "the manifest's serial 3 is below the installed 4");
    // Removed so that the next refusal comes from the unreadable record and not from the 4.
    user->deleteValue("UpdateSerial");

    // A record that cannot be read refuses the refresh; it does not end the client.
    const QByteArray userHive = qgetenv("NEMRIX_HKCU_PATH");
    QTemporaryDir broken;
    QFile garbage(broken.filePath("HKCU.db"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    qputenv("NEMRIX_HKCU_PATH", QFile::encodeName(garbage.fileName()));
    EXPECT_TRUE(problem(withSerial).startsWith("cannot read the installed serial: "));
    // The environment belongs to the whole process, while the garbage file goes with this test, so
    // the path is put back.
    qputenv("NEMRIX_HKCU_PATH", userHive);
}

}  // namespace

// The tests write to both the machine and the user registry roots, so the run is given private
// settings.
int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] { windowtest::UsePrivateSettings(); });
}

// The client's opening against the demo server: the real program reads the service
// information over loopback, and keeps asking when the server does not answer.

#include "ClientSandbox.h"
#include "DemoServerProcess.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(ClientDataModule, TheOpeningReadsTheServiceInformationFromTheServer) {
    demoservertest::DemoServerProcess server;
    ClientSandbox sandbox;
    sandbox.environment().insert("NEMRIX_SERVER_HOST",
                                 QStringLiteral("127.0.0.1:%1").arg(server.port()));
    ClientProcess& client = sandbox.start();
    ASSERT_TRUE(sandbox.waitForLog("ServiceJson DocEnd GetJsonInfo: 0", std::chrono::seconds(30)))
        << sandbox.clientErrors();
    // The service information goes on to the update decision.
    EXPECT_TRUE(sandbox.waitForLog("DoUpdate : CheckUpdate : ", std::chrono::seconds(30)));
    EXPECT_NE(server.errorOutput().find("GET /nemrix/os/windows/nemrix.json 200"),
              std::string::npos)
        << server.errorOutput();
    EXPECT_TRUE(sandbox.stop(client));
}

TEST(ClientDataModule, WithoutAServerTheOpeningAsksAgainEveryTwoSeconds) {
    demoservertest::DemoServerProcess server;
    const int port = server.port();
    server.stop();
    ClientSandbox sandbox;
    sandbox.environment().insert("NEMRIX_SERVER_HOST", QStringLiteral("127.0.0.1:%1").arg(port));
    ClientProcess& client = sandbox.start();
    ASSERT_TRUE(sandbox.waitForLog("UpdateCheck: 0 : 2 : ", std::chrono::seconds(30)))
        << sandbox.clientErrors();
    const QStringList log = sandbox.eventLog();
    EXPECT_TRUE(log.filter("ServiceJson RequestDone: 0 : 1 : GET : 1 : 0").size() == 1)
        << log.join('\n').toStdString();
    EXPECT_TRUE(sandbox.stop(client));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "uCommon_handover.h"

#include "HandOver.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>

#include <thread>

namespace {

TEST(HandOver, CommandLineReachesTheReceiverAndItsAnswerComesBack) {
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QByteArray commandLine = QString::fromUtf8("/autologin 김민수 \"a b\"").toUtf8();

    EXPECT_EQ(TCommonClass::SendCopyData("NemrixTestWindow", commandLine), std::nullopt);

    platform::handover::Receiver receiver("NemrixTestWindow");
    platform::handover::Message received;
    std::thread serve([&] {
        pollfd waiting{receiver.fd(), POLLIN, 0};
        if (::poll(&waiting, 1, 10000) == 1) {
            receiver.serveOne([&](const platform::handover::Message& message) {
                received = message;
                return std::int64_t{77};
            });
        }
    });
    EXPECT_EQ(TCommonClass::SendCopyData("NemrixTestWindow", commandLine), 77);
    serve.join();
    EXPECT_EQ(received.kind, COPYDATA_CMDLINE);
    EXPECT_EQ(received.bytes, commandLine.toStdString());
}

}  // namespace

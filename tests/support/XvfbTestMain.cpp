#include "XvfbTestMain.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>

namespace testsupport {

namespace {

XvfbSession* current = nullptr;

}  // namespace

const XvfbSession& CurrentXvfb() {
    return *current;
}

int XvfbTestMain(int argc, char** argv, const std::function<void()>& beforeApplication) {
    ::testing::InitGoogleTest(&argc, argv);
    // ctest lists the tests before each run; a display would only slow that down and could hang it.
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    std::string error;
    auto session = XvfbSession::Start({}, &error);
    if (!session) {
        std::fprintf(stderr, "cannot start the test display: %s\n", error.c_str());
        return 1;
    }
    current = session.get();
    session->UseForQt();
    if (beforeApplication) {
        beforeApplication();
    }
    int result = 0;
    {
        QApplication application(argc, argv);
        result = RUN_ALL_TESTS();
    }
    current = nullptr;
    return result;
}

}  // namespace testsupport

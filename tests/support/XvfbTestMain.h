#pragma once
// main() of a GoogleTest program whose windows need a real display and window manager: starts
// an XvfbSession, points Qt at it, creates the QApplication and runs the tests. Exits 1 with a
// message when the display cannot be started.

#include <functional>

#include "XvfbSession.h"

namespace testsupport {

// The session of the running program (valid while the tests run).
const XvfbSession& CurrentXvfb();

// beforeApplication runs after the display is up and before the QApplication exists (for
// environment a test needs, such as hive locations).
int XvfbTestMain(int argc, char** argv, const std::function<void()>& beforeApplication = {});

}  // namespace testsupport

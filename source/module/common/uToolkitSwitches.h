#pragma once
// Qt reads its own switches (-platformpluginpath, -platform, -style, ...) from any program's
// command line, and the browser engine reads every "--switch" there: a program that someone else
// starts must not let its arguments reach either. Developers set such options through the
// environment (QT_QPA_PLATFORM, QTWEBENGINE_CHROMIUM_FLAGS), which this leaves alone.

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Removes from argv, in place and before the application object is made, every word that
// begins with "-" and is not one of ownSwitches or a whole number (an own switch's value), and
// the value word that follows one of Qt's switches that take one. argv[0] stays; argv[argc]
// stays a null pointer. The words removed, in their order.
std::vector<std::string> DropToolkitSwitches(int& argc, char** argv,
                                             std::span<const std::string_view> ownSwitches = {});

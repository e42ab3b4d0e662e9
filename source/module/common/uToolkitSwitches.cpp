/*
 * Filters a command line in one forward pass: kept words are moved towards the front of argv while
 * removed ones are copied out for the caller. Two tests steer the pass: a word that reads as a
 * whole number is kept despite its dash, and a removed switch found in the table takes the next
 * word with it. Only pointers in argv are rearranged, so the caller still owns the strings.
 */
#include "uToolkitSwitches.h"

#include <algorithm>
#include <cctype>

namespace {

// Qt's switches whose value is the next word (written with one dash or two).
constexpr std::string_view SwitchesWithValue[] = {"platform",
                                                  "platformpluginpath",
                                                  "platformtheme",
                                                  "plugin",
                                                  "qwindowgeometry",
                                                  "geometry",
                                                  "qwindowicon",
                                                  "icon",
                                                  "qwindowtitle",
                                                  "title",
                                                  "session",
                                                  "display",
                                                  "name",
                                                  "style",
                                                  "stylesheet",
                                                  "visual",
                                                  "ncols",
                                                  "cmap",
                                                  "im",
                                                  "inputstyle",
                                                  "qmljsdebugger"};

// Strips at most one sign: "-12" and "+3" count, but "-", "--5", "1.5" and an empty word do not.
bool IsWholeNumber(std::string_view word) {
    if (!word.empty() && (word.front() == '-' || word.front() == '+')) {
        word.remove_prefix(1);
    }
    return !word.empty() && std::all_of(word.begin(), word.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The match is exact once the dashes are gone, so "-style" claims the next word while
// "-style=fusion", which carries its own value, does not.
bool TakesValue(std::string_view word) {
    while (!word.empty() && word.front() == '-') {
        word.remove_prefix(1);
    }
    return std::find(std::begin(SwitchesWithValue), std::end(SwitchesWithValue), word) !=
           std::end(SwitchesWithValue);
}

}  // namespace

std::vector<std::string> DropToolkitSwitches(int& argc, char** argv,
                                             std::span<const std::string_view> ownSwitches) {
    std::vector<std::string> dropped;
    int kept = std::min(argc, 1);
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        const bool own =
            std::find(ownSwitches.begin(), ownSwitches.end(), word) != ownSwitches.end();
        if (!word.starts_with('-') || own || IsWholeNumber(word)) {
            argv[kept++] = argv[i];
            continue;
        }
        dropped.emplace_back(word);
        // A switch that ends the command line has no value to take. For example, "app -style
        // fusion -5 x" becomes "app -5 x", with "-style" and "fusion" returned.
        if (TakesValue(word) && i + 1 < argc) {
            dropped.emplace_back(argv[++i]);
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return dropped;
}

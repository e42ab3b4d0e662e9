/*
 * Shows the update notice or the about window on the page's request; both handlers do nothing
 * while the main object they go through does not exist.
 */
#include "uForwardedCallTables.h"

#include "uMain.h"
#include "uMainUpdate.h"

#include <iterator>

namespace {

void NewUpdate(const TBridgeMessage&) {
    if (Main && Main->Update()) {
        Main->Update()->ShowNewUpdate(true, true);
    }
}

void OpenAboutForm(const TBridgeMessage&) {
    if (Main) {
        Main->ShowAboutForm();
    }
}

constexpr TForwardedEntry Calls[] = {
    {"pcFuncNewUpdate", &NewUpdate},
    {"pcFuncOpenAboutForm", &OpenAboutForm},
};

}  // namespace

std::span<const TForwardedEntry> ForwardedUpdateCalls() {
    return Calls;
}

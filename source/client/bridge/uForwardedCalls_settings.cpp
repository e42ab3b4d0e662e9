/*
 * Opens the client's settings window when the page asks for it, ignoring the message's arguments.
 */
#include "uForwardedCallTables.h"

#include "uSettingFrm.h"

namespace {

void OpenSettingForm(const TBridgeMessage&) {
    ShowSettingForm();
}

constexpr TForwardedEntry SettingCalls[] = {
    {"pcOpenSettingForm", OpenSettingForm},
};

}  // namespace

std::span<const TForwardedEntry> ForwardedSettingCalls() {
    return SettingCalls;
}

/*
 * Supplies an empty setting call table, so it contributes no entries.
 */
#include "uForwardedCallTables.h"

std::span<const TForwardedEntry> ForwardedSettingCalls() {
    return {};
}

/*
 * Supplies an empty plugin call table; a loop over it runs zero times.
 */
#include "uForwardedCallTables.h"

std::span<const TForwardedEntry> ForwardedPluginCalls() {
    return {};
}

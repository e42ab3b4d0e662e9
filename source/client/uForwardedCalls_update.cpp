/*
 * Supplies an empty update call table, so it contributes no entries.
 */
#include "uForwardedCallTables.h"

std::span<const TForwardedEntry> ForwardedUpdateCalls() {
    return {};
}

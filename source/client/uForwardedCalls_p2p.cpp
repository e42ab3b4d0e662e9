/*
 * Supplies an empty P2P call table, leaving its callers no entry to match.
 */
#include "uForwardedCallTables.h"

std::span<const TForwardedEntry> ForwardedP2PCalls() {
    return {};
}

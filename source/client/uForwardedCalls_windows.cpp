/*
 * Supplies an empty window call table; a loop over it runs zero times.
 */
#include "uForwardedCallTables.h"

std::span<const TForwardedEntry> ForwardedWindowCalls() {
    return {};
}

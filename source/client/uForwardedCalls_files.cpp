/*
 * Supplies an empty table of forwarded file calls, so a walk over it finds no entry.
 */
#include "uForwardedCallTables.h"

std::span<const TForwardedEntry> ForwardedFileCalls() {
    return {};
}

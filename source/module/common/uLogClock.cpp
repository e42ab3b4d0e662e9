/*
 * Returns the system's time or a replacement's under one mutex; a source runs with it held and
 * must not call TLogClock.
 */
#include "uLogClock.h"

#include <mutex>

namespace {

std::mutex sourceLock;
TLogClock::Source source;

}  // namespace

QDateTime TLogClock::Now() {
    std::lock_guard lock(sourceLock);
    return source ? source() : QDateTime::currentDateTime();
}

void TLogClock::SetSource(Source newSource) {
    std::lock_guard lock(sourceLock);
    source = std::move(newSource);
}

#pragma once
// The wall clock of the log: line stamps, daily file names and the age of old log files all read
// it, so that a test can set the time (midnight, a week later) instead of waiting for it.

#include <QDateTime>

#include <functional>

class TLogClock {
public:
    using Source = std::function<QDateTime()>;

    TLogClock() = delete;

    // Local date and time; safe from any thread.
    static QDateTime Now();
    // Replaces the system clock; an empty source restores it.
    static void SetSource(Source source);
};

#pragma once
// A log clock for tests: hands out the given times in turn, then keeps repeating the last one.
// Each written line reads the clock once, so the script decides the stamp of each line.

#include <QDateTime>

#include <deque>
#include <mutex>

#include "uLogClock.h"

class ScriptedLogClock {
public:
    explicit ScriptedLogClock(std::deque<QDateTime> times) : times(std::move(times)) {
        TLogClock::SetSource([this] { return Next(); });
    }
    ~ScriptedLogClock() { TLogClock::SetSource({}); }
    ScriptedLogClock(const ScriptedLogClock&) = delete;
    ScriptedLogClock& operator=(const ScriptedLogClock&) = delete;

private:
    QDateTime Next() {
        std::lock_guard lock(timesLock);
        const QDateTime now = times.front();
        if (times.size() > 1) {
            times.pop_front();
        }
        return now;
    }

    std::mutex timesLock;
    std::deque<QDateTime> times;
};

inline QDateTime LocalTime(int year, int month, int day, int hour, int minute, int second,
                           int millisecond) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, millisecond));
}

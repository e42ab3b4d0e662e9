#pragma once
// Waiting on the event loop in tests that drive pages or servers.

#include <QEventLoop>
#include <QObject>
#include <QTimer>

// Runs the event loop until done() holds or the limit passes; the result is done().
template <typename Done>
bool WaitFor(Done done, int limitMs = 30000) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(5);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (!done()) {
        loop.exec();
    }
    return done();
}

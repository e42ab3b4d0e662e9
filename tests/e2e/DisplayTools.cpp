/*
 * Drives the windows of a process on a given X display by running xdotool, and reads the display
 * back to see what came of it. OnDisplay() prepares a program's start, XDo() runs xdotool with it,
 * and the window search, activation and typing are built on XDo(). Keys go to whichever window has
 * the focus, so ActivateWindowOf() has to succeed before TypeLogIn() is called.
 */
#include "DisplayTools.h"

#include "ClientSandbox.h"
#include "XvfbSession.h"

#include <QDir>
#include <QImage>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

namespace e2e {

platform::process::StartOptions OnDisplay(const std::string& display, const QString& program,
                                          const QStringList& arguments) {
    platform::process::StartOptions options(QStandardPaths::findExecutable(program).toStdString());
    for (const QString& argument : arguments) {
        options.args.push_back(argument.toStdString());
    }
    // DISPLAY is changed in a copy, so the test's own environment stays as it was.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(display));
    options.environment = EnvironmentEntries(environment);
    return options;
}

bool XDo(const std::string& display, const QStringList& arguments, std::string* output) {
    const auto done =
        platform::process::run(OnDisplay(display, "xdotool", arguments), std::chrono::seconds(20));
    // Output is passed on even when the exit code is not zero; if the run gave no result, *output
    // is left untouched.
    if (done && output) {
        *output = done->output;
    }
    return done && done->exitCode == 0;
}

void SaveDisplayPicture(const std::string& display, const QString& folder, const QString& name) {
    const QString path = QStringLiteral(NEMRIX_SCREENSHOT_DIR "/") + folder;
    QDir().mkpath(path);
    const QImage picture = testsupport::GrabDisplay(display);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(path + "/" + name + ".png"));
}

QStringList VisibleWindowsOf(const std::string& display, pid_t pid) {
    std::string found;
    // The result is ignored on purpose: a search without a match leaves no ids in the output,
    // which becomes an empty list.
    XDo(display, {"search", "--onlyvisible", "--pid", QString::number(pid)}, &found);
    return QString::fromStdString(found).split('\n', Qt::SkipEmptyParts);
}

namespace {

// Reads the state at least once, whatever the limit. Both values must name the window in the same
// reading.
bool HoldsKeyboard(const std::string& display, unsigned long window, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        const testsupport::XWindowState state = testsupport::ReadWindowState(display);
        if (state.active == window && state.focus == window) {
            return true;
        }
        QThread::msleep(50);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace

bool ActivateWindowOf(const std::string& display, pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const QString& window : VisibleWindowsOf(display, pid)) {
            // The first command asks the window manager, the second sets the X focus directly;
            // HoldsKeyboard() then waits for both to show. Each window gets up to 2 seconds, so a
            // round begun just before the deadline can end after it.
            XDo(display, {"windowactivate", window});
            XDo(display, {"windowfocus", window});
            if (HoldsKeyboard(display, window.toULong(), std::chrono::seconds(2))) {
                return true;
            }
        }
        QThread::msleep(100);
    }
    return false;
}

bool TypeLogIn(const std::string& display, const QString& company, const QString& id,
               const QString& password, bool tickAutoLogIn) {
    const auto field = [&](const QString& key, const QString& text) {
        // Moves to the field with key, then selects and deletes its content, so that text replaces
        // what was there instead of being added to it.
        return XDo(display, {"key", "--delay", "50", key, "ctrl+a", "BackSpace"}) &&
               XDo(display, {"type", "--delay", "30", text});
    };
    // The id edit has the focus at first: shift+Tab goes back to the company, then one Tab each
    // leads to the id and the password. The first failure stops the rest.
    if (!field("shift+Tab", company) || !field("Tab", id) || !field("Tab", password)) {
        return false;
    }
    // The box follows the password edit; back to the password for Enter.
    if (tickAutoLogIn && !XDo(display, {"key", "--delay", "50", "Tab", "space", "shift+Tab"})) {
        return false;
    }
    // True means that the key was sent, not that the log-in succeeded.
    return XDo(display, {"key", "Return"});
}

}  // namespace e2e

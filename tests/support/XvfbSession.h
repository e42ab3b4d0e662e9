#pragma once
// A private X display for tests that need real windows: an Xvfb server on a free display
// number and an openbox window manager on it, both started here and stopped with the session.
// Start it before the QApplication and point Qt at it with UseForQt().

#include <QImage>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

struct _XDisplay;

namespace testsupport {

class XvfbSession {
public:
    struct Options {
        int width = 1280;
        int height = 1024;
        bool windowManager = true;
        std::chrono::milliseconds startTimeout{60000};
    };

    // std::nullopt-like: nullptr with error set when Xvfb or openbox could not be started.
    static std::unique_ptr<XvfbSession> Start(const Options& options, std::string* error);
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    const std::string& display() const { return FDisplay; }
    // DISPLAY and QT_QPA_PLATFORM=xcb for this process (call before the QApplication exists).
    void UseForQt() const;

private:
    XvfbSession() = default;
    bool StartServer(const Options& options, std::string* error);
    bool StartWindowManager(const Options& options, std::string* error);

    std::string FDisplay;
    pid_t FServer = -1;
    pid_t FWindowManager = -1;
};

// What the window manager says about the display, read from the root window.
struct XWindowState {
    unsigned long active = 0;             // _NET_ACTIVE_WINDOW (0 when none)
    std::vector<unsigned long> stacking;  // _NET_CLIENT_LIST_STACKING, bottom to top
    unsigned long focus = 0;              // the X server's keyboard focus (0 when none)
};
XWindowState ReadWindowState(const std::string& display);
// What the whole display shows, from the X server itself (any program's windows); a null image
// when the display cannot be opened.
QImage GrabDisplay(const std::string& display);
// The work area the window manager announces (_NET_WORKAREA of desktop 0): x, y, w, h.
std::vector<long> ReadWorkArea(const std::string& display);
// Sets a strut on a new dock window so the work area shrinks; the window lives until the
// session ends. Returns once the window manager announces the smaller work area; false when the
// display cannot be opened or it never does.
bool ReserveTopStrut(const std::string& display, int height);

// Asks the window manager to maximise the window, as a task bar does for the user; false when
// the display cannot be opened.
bool MaximizeWindow(const std::string& display, unsigned long window);
// Whether the window manager keeps the window maximised both ways.
bool IsMaximized(const std::string& display, unsigned long window);

// Asks the window manager to close the window, as a task bar's close does for the user; false
// when the display cannot be opened.
bool CloseWindow(const std::string& display, unsigned long window);
// How a top-level window shows on the desktop, as the window manager keeps it.
enum class WindowShowing { Shown, Minimised, Hidden };
WindowShowing ReadWindowShowing(const std::string& display, unsigned long window);

// The real pointer of the display, driven through the XTEST extension: the window manager sees
// these as a user's moves and clicks.
class XTestPointer {
public:
    explicit XTestPointer(const std::string& display);
    ~XTestPointer();
    XTestPointer(const XTestPointer&) = delete;
    XTestPointer& operator=(const XTestPointer&) = delete;

    bool ok() const { return FDisplay != nullptr; }
    void moveTo(int x, int y);
    void press(unsigned button = 1);
    void release(unsigned button = 1);

private:
    ::_XDisplay* FDisplay = nullptr;
};

// Presses the keys (X keysyms) in order and releases them in reverse, through the XTEST
// extension, as a user's chord on the real keyboard; false when the display cannot be opened
// or a key is not on the keyboard.
bool XTestKeyChord(const std::string& display, const std::vector<unsigned long>& keysyms);

}  // namespace testsupport

/*
 * Starts an Xvfb server, with openbox on it if asked, and acts on such a display as an ordinary X
 * client: it reads window state and pictures, reserves screen space, sends requests to the window
 * manager and fakes pointer and key input through XTest. The server must come up first, because
 * openbox needs its display name; the session keeps both process ids and stops them in its
 * destructor. The free functions take a display name and open a connection of their own on each
 * call, while XTestPointer holds one for its lifetime. What they report about managed windows
 * comes from properties the window manager sets.
 */
#include "XvfbSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <signal.h>
#include <unistd.h>

#include "Process.h"

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;
using XDisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

// Holds null when the display cannot be opened; the closing function is then not called, so
// callers need only test the pointer.
XDisplayPtr OpenDisplay(const std::string& name) {
    return XDisplayPtr(XOpenDisplay(name.c_str()), XCloseDisplay);
}

// Signal 0 delivers nothing and only asks whether the process exists. The check for a positive pid
// matters because kill() takes 0 and negative values as process groups. A child that has ended but
// was not reaped still counts as alive, so the waiting loops keep a deadline too.
bool Alive(pid_t pid) {
    return pid > 0 && ::kill(pid, 0) == 0;
}

// Either trace is enough, so a number with a leftover lock file or socket is skipped as well.
bool DisplayTaken(int number) {
    const std::string n = std::to_string(number);
    return std::filesystem::exists("/tmp/.X11-unix/X" + n) ||
           std::filesystem::exists("/tmp/.X" + n + "-lock");
}

// The pid in the display's lock file: whose server answers on that number.
pid_t LockOwner(int number) {
    std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
    long pid = -1;
    lock >> pid;
    // A missing or unreadable number gives -1, which never equals the pid of a started server.
    return lock ? pid_t(pid) : -1;
}

// Copies this process's environment with DISPLAY replaced, leaving the process's own untouched.
// Dropping the old entry first avoids two DISPLAY entries in one environment.
std::vector<std::string> EnvironmentWith(const std::string& display) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string(*entry).rfind("DISPLAY=", 0) != 0) {
            env.emplace_back(*entry);
        }
    }
    env.push_back("DISPLAY=" + display);
    return env;
}

std::vector<unsigned long> PropertyList(Display* d, Window window, const char* property) {
    std::vector<unsigned long> result;
    // With True the atom is only looked up, not created: a name the server has never seen cannot
    // be a property of any window, so the list is empty.
    const Atom atom = XInternAtom(d, property, True);
    if (atom == None) {
        return result;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, atom, 0, 4096, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        // Xlib returns values of format 32 as an array of long, 8 bytes each on 64-bit Linux, so
        // the data is read as unsigned long and not as 32-bit integers. This suits only properties
        // of that format.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        result.assign(values, values + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return result;
}

std::vector<unsigned long> RootWindowList(Display* d, const char* property) {
    return PropertyList(d, DefaultRootWindow(d), property);
}

}  // namespace

// On failure the half-built session is destroyed on return, so a server that is already running is
// stopped when the window manager does not come up.
std::unique_ptr<XvfbSession> XvfbSession::Start(const Options& options, std::string* error) {
    std::unique_ptr<XvfbSession> session(new XvfbSession());
    if (!session->StartServer(options, error)) {
        return nullptr;
    }
    if (options.windowManager && !session->StartWindowManager(options, error)) {
        return nullptr;
    }
    return session;
}

// Tries free display numbers from a per-process start, so parallel tests do not collide.
bool XvfbSession::StartServer(const Options& options, std::string* error) {
    // Pid 1234 gives 200 + 234 * 3 = 902 and tries 902 to 941; pid 1235 starts at 905. Ranges of
    // neighbouring processes overlap, which the ownership check below settles.
    const int base = 200 + int(::getpid() % 500) * 3;
    for (int number = base; number < base + 40; ++number) {
        if (DisplayTaken(number)) {
            continue;
        }
        const std::string display = ":" + std::to_string(number);
        const std::string screen =
            std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
        // -noreset keeps the server from resetting when its last client leaves, as happens when
        // the trial connection below closes.
        platform::process::StartOptions start(
            "/usr/bin/Xvfb", {display, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
        const auto pid = platform::process::start(start, error);
        // A failed start ends the search at once; only a server that started but did not become
        // ready leads to the next number.
        if (!pid) {
            return false;
        }
        const auto deadline = Clock::now() + options.startTimeout;
        // Another test may have taken the number at the same moment: only our own server counts.
        while (Clock::now() < deadline && Alive(*pid)) {
            // The connection is a temporary that closes again at once; it shows that the server
            // accepts clients, which the lock file alone does not.
            if (LockOwner(number) == *pid && OpenDisplay(display)) {
                FDisplay = display;
                FServer = *pid;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // FServer is not set yet, so the destructor would not stop this process; it has to be
        // stopped here before the next number is tried.
        platform::process::stop(*pid, std::chrono::milliseconds(500));
    }
    if (error != nullptr) {
        *error = "no free display number for Xvfb, or it did not start";
    }
    return false;
}

// Ready once openbox manages a new window: it announces itself on the root window early in
// its start, before it takes windows on.
bool XvfbSession::StartWindowManager(const Options& options, std::string* error) {
    platform::process::StartOptions start("/usr/bin/openbox", {"--sm-disable"});
    start.environment = EnvironmentWith(FDisplay);
    const auto pid = platform::process::start(start, error);
    if (!pid) {
        return false;
    }
    // Kept before the waiting begins, so the destructor also stops an openbox that never became
    // ready.
    FWindowManager = *pid;
    auto d = OpenDisplay(FDisplay);
    if (!d) {
        if (error != nullptr)
            *error = "cannot open " + FDisplay;
        return false;
    }
    // A throwaway window: once openbox lists it in _NET_CLIENT_LIST, it is managing new windows.
    const Window probe =
        XCreateSimpleWindow(d.get(), DefaultRootWindow(d.get()), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(d.get(), probe);
    XSync(d.get(), False);
    const auto deadline = Clock::now() + options.startTimeout;
    bool managed = false;
    auto nextMap = Clock::now() + std::chrono::milliseconds(500);
    while (!managed && Clock::now() < deadline && Alive(FWindowManager)) {
        const auto clients = RootWindowList(d.get(), "_NET_CLIENT_LIST");
        managed = std::find(clients.begin(), clients.end(), probe) != clients.end();
        if (!managed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // A map request that reaches openbox while it is still starting is dropped and the
            // probe stays unmapped: ask again now and then.
            XWindowAttributes attributes{};
            if (Clock::now() >= nextMap && XGetWindowAttributes(d.get(), probe, &attributes) != 0 &&
                attributes.map_state == IsUnmapped) {
                XMapWindow(d.get(), probe);
                XSync(d.get(), False);
                nextMap = Clock::now() + std::chrono::milliseconds(500);
            }
        }
    }
    // The probe goes on success and on failure alike, so that it is not left among the windows a
    // test sees.
    XDestroyWindow(d.get(), probe);
    XSync(d.get(), False);
    if (!managed && error != nullptr) {
        *error = "openbox did not come up on " + FDisplay;
    }
    return managed;
}

XvfbSession::~XvfbSession() {
    // The window manager goes first, while the server it is connected to still runs.
    for (pid_t pid : {FWindowManager, FServer}) {
        if (pid > 0) {
            platform::process::stop(pid, std::chrono::milliseconds(2000));
        }
    }
}

// Changes the environment of this process, so it must run before the Qt application object is
// created, which is when Qt chooses its platform and display.
void XvfbSession::UseForQt() const {
    ::setenv("DISPLAY", FDisplay.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("WAYLAND_DISPLAY");
}

// A display that cannot be opened gives a default XWindowState. Without a window manager the
// active window is 0 and the stacking list is empty, while the input focus still comes from the
// server itself.
XWindowState ReadWindowState(const std::string& display) {
    XWindowState state;
    auto d = OpenDisplay(display);
    if (!d) {
        return state;
    }
    const auto active = RootWindowList(d.get(), "_NET_ACTIVE_WINDOW");
    state.active = active.empty() ? 0 : active.front();
    state.stacking = RootWindowList(d.get(), "_NET_CLIENT_LIST_STACKING");
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(d.get(), &focus, &revertTo);
    // PointerRoot (1) is no window either.
    state.focus = focus == PointerRoot ? 0 : focus;
    return state;
}

// Copies the whole root window, with all windows visible on it. The image is null when the display
// cannot be opened or read.
QImage GrabDisplay(const std::string& display) {
    auto d = OpenDisplay(display);
    if (!d) {
        return {};
    }
    const int screen = DefaultScreen(d.get());
    const unsigned width = DisplayWidth(d.get(), screen), height = DisplayHeight(d.get(), screen);
    // XDestroyImage is a macro, so the deleter wraps it.
    const auto destroy = [](XImage* image) { XDestroyImage(image); };
    std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(d.get(), RootWindow(d.get(), screen), 0, 0, width, height, AllPlanes, ZPixmap),
        destroy);
    if (!image) {
        return {};
    }
    QImage picture(int(width), int(height), QImage::Format_RGB32);
    for (unsigned y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(int(y)));
        for (unsigned x = 0; x < width; ++x) {
            // XGetPixel takes care of the image's byte order and row padding. A pixel 0x336699
            // becomes red 0x33, green 0x66 and blue 0x99.
            const unsigned long pixel = XGetPixel(image.get(), int(x), int(y));
            // Xvfb's default visual: 24-bit TrueColor, red in the high byte.
            line[x] = qRgb(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff));
        }
    }
    return picture;
}

std::vector<long> ReadWorkArea(const std::string& display) {
    auto d = OpenDisplay(display);
    if (!d) {
        return {};
    }
    const auto area = RootWindowList(d.get(), "_NET_WORKAREA");
    // The property holds x, y, width and height for each desktop in turn; only the first desktop's
    // four are returned, or an empty list when there is no such property.
    return std::vector<long>(area.begin(), area.begin() + std::min<std::size_t>(area.size(), 4));
}

// Returns true once the window manager has moved the top of the work area down to at least height.
// The strip stays reserved after the return, for as long as this process keeps the connection.
bool ReserveTopStrut(const std::string& display, int height) {
    // The connection stays open: its windows live as long as it does.
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) {
        return false;
    }
    const Window root = DefaultRootWindow(d);
    // The strut, not the window's size, reserves the strip; a tiny window covers nothing.
    const Window dock = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    // At the corner it reserves, not where the window manager would centre it.
    XSizeHints hints{};
    hints.flags = USPosition | PPosition;
    XSetWMNormalHints(d, dock, &hints);
    // The type and the strut are set before the window is mapped, so the window manager finds both
    // when it takes the window on.
    Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(d, dock, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
    // The order is left, right, top, bottom, then a start and an end for each edge. Index 2 is the
    // top height, and 8 and 9 are the top strip's first and last column: 0 to 1279 on a screen
    // 1280 wide. Format 32 data is passed as long here too.
    long strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, DisplayWidth(d, 0) - 1, 0, 0};
    XChangeProperty(d, dock, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(strut), 12);
    XMapWindow(d, dock);
    XSync(d, False);
    // The window manager shrinks the work area in its own time; whoever reads it next (the
    // application's screens, a test's expectation) must already see the strip.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (;;) {
        const auto area = RootWindowList(d, "_NET_WORKAREA");
        // area[1] is the y of the first desktop's work area: for a height of 40 the wait ends when
        // it reaches 40.
        if (area.size() >= 4 && area[1] >= static_cast<unsigned long>(height)) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

namespace {

// A request about window to the window manager (a client message to the root window); fill
// writes the message's values.
template <typename Fill>
bool AskWindowManager(const std::string& display, unsigned long window, const char* request,
                      Fill fill) {
    const XDisplayPtr d = OpenDisplay(display);
    if (!d) {
        return false;
    }
    // Zeroed first, so the values that fill leaves alone are sent as 0.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d.get(), request, False);
    event.xclient.format = 32;
    fill(d.get(), event.xclient.data.l);
    // These masks are the ones a window manager selects on the root window, which is how the
    // message reaches it and not the window it is about.
    XSendEvent(d.get(), DefaultRootWindow(d.get()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(d.get(), False);
    // This says only that the request was sent. The window manager acts on it later, so a caller
    // has to wait for the effect.
    return true;
}

}  // namespace

// Asks for both directions in one message; IsMaximized tells when the window manager has carried
// it out.
bool MaximizeWindow(const std::string& display, unsigned long window) {
    return AskWindowManager(display, window, "_NET_WM_STATE", [](Display* d, long* data) {
        data[0] = 1;  // add
        data[1] = long(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        data[2] = long(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        data[3] = 2;  // from a pager, as the user's own request
    });
}

bool IsMaximized(const std::string& display, unsigned long window) {
    const XDisplayPtr d = OpenDisplay(display);
    if (!d) {
        return false;
    }
    const std::vector<unsigned long> state = PropertyList(d.get(), window, "_NET_WM_STATE");
    const auto has = [&](const char* name) {
        return std::find(state.begin(), state.end(), XInternAtom(d.get(), name, False)) !=
               state.end();
    };
    // Both directions must be set: a window stretched only vertically does not count.
    return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
}

// A window manager normally passes this on as a polite request to the program, which may keep its
// window open, so true does not mean the window is gone.
bool CloseWindow(const std::string& display, unsigned long window) {
    return AskWindowManager(display, window, "_NET_CLOSE_WINDOW", [](Display*, long* data) {
        data[0] = CurrentTime;
        data[1] = 2;  // from a pager, as the user's own request
    });
}

WindowShowing ReadWindowShowing(const std::string& display, unsigned long window) {
    const XDisplayPtr d = OpenDisplay(display);
    if (!d) {
        return WindowShowing::Hidden;
    }
    // The window manager's WM_STATE: 1 normal, 3 iconic; withdrawn windows have none (or 0).
    const std::vector<unsigned long> state = PropertyList(d.get(), window, "WM_STATE");
    // Asked before the map state, because a minimised window is usually unmapped and would
    // otherwise be taken for Hidden.
    if (!state.empty() && state.front() == IconicState) {
        return WindowShowing::Minimised;
    }
    XWindowAttributes attributes{};
    // IsViewable also needs every ancestor to be mapped, so a window whose window manager frame is
    // not mapped yet still counts as Hidden.
    const bool viewable = XGetWindowAttributes(d.get(), window, &attributes) != 0 &&
                          attributes.map_state == IsViewable;
    return !state.empty() && state.front() == NormalState && viewable ? WindowShowing::Shown
                                                                      : WindowShowing::Hidden;
}

// The display must be reachable, since the pointer calls below use this connection directly.
XTestPointer::XTestPointer(const std::string& display) : FDisplay(XOpenDisplay(display.c_str())) {}

XTestPointer::~XTestPointer() {
    if (FDisplay != nullptr) {
        XCloseDisplay(FDisplay);
    }
}

void XTestPointer::moveTo(int x, int y) {
    // The coordinates are absolute on screen 0. XSync waits until the server has processed the
    // event; the program under the pointer may react later.
    XTestFakeMotionEvent(FDisplay, 0, x, y, CurrentTime);
    XSync(FDisplay, False);
}

// The button stays down until release() is called with the same number, so moves in between form a
// drag.
void XTestPointer::press(unsigned button) {
    XTestFakeButtonEvent(FDisplay, button, True, CurrentTime);
    XSync(FDisplay, False);
}

void XTestPointer::release(unsigned button) {
    XTestFakeButtonEvent(FDisplay, button, False, CurrentTime);
    XSync(FDisplay, False);
}

// Presses the keys in the order given and releases them in reverse, so modifiers belong first:
// Control, Shift, A goes down in that order and comes up as A, Shift, Control.
bool XTestKeyChord(const std::string& display, const std::vector<unsigned long>& keysyms) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) {
        return false;
    }
    std::vector<KeyCode> codes;
    for (const unsigned long keysym : keysyms) {
        codes.push_back(XKeysymToKeycode(x, keysym));
    }
    // XKeysymToKeycode gives 0 for a symbol that no key carries. One such symbol stops the whole
    // chord before anything is pressed, so no key is left held down.
    const bool known = std::find(codes.begin(), codes.end(), KeyCode(0)) == codes.end();
    if (known) {
        for (const KeyCode code : codes) {
            XTestFakeKeyEvent(x, code, True, CurrentTime);
        }
        for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
            XTestFakeKeyEvent(x, *it, False, CurrentTime);
        }
        XSync(x, False);
    }
    XCloseDisplay(x);
    return known;
}

}  // namespace testsupport

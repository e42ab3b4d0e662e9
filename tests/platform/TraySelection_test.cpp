// The X11 tray of a private Xvfb display, taken by a tray of the test's own as tray programs
// take it: the selection's owner and the MANAGER message on the root window.

#include "TraySelection.h"

#include "XvfbSession.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using namespace std::chrono_literals;

// A tray for as long as it lives: the owner window goes with its connection.
class Tray {
public:
    explicit Tray(const std::string& display) : FConnection(xcb_connect(display.c_str(), nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
        const xcb_window_t owner = xcb_generate_id(FConnection);
        xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const xcb_atom_t selection = Atom("_NET_SYSTEM_TRAY_S0");
        xcb_set_selection_owner(FConnection, owner, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = screen->root;
        manager.type = Atom("MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = owner;
        xcb_send_event(FConnection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&manager));
        xcb_flush(FConnection);
    }
    ~Tray() { xcb_disconnect(FConnection); }

private:
    xcb_atom_t Atom(const std::string& name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            FConnection,
            xcb_intern_atom(FConnection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr);
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }

    xcb_connection_t* FConnection;
};

// Waits on the descriptor, as the client's loop does, until the watch reports a change.
bool ChangesWithin(platform::tray::TraySelection& tray, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd watched{tray.fd(), POLLIN, 0};
        ::poll(&watched, 1, 20);
        if (tray.update()) {
            return true;
        }
    }
    return false;
}

TEST(TraySelection, ATrayThatComesGoesAndComesBackIsSeen) {
    std::string error;
    const auto xvfb = testsupport::XvfbSession::Start({.windowManager = false}, &error);
    ASSERT_TRUE(xvfb) << error;
    const auto watch = platform::tray::makeX11TraySelection(error, xvfb->display());
    ASSERT_TRUE(watch) << error;
    EXPECT_FALSE(watch->present());

    auto tray = std::make_unique<Tray>(xvfb->display());
    EXPECT_TRUE(ChangesWithin(*watch, 5s));
    EXPECT_TRUE(watch->present());
    // A watch that starts while the tray runs sees it at once.
    EXPECT_TRUE(platform::tray::makeX11TraySelection(error, xvfb->display())->present());

    tray.reset();
    EXPECT_TRUE(ChangesWithin(*watch, 5s));
    EXPECT_FALSE(watch->present());

    tray = std::make_unique<Tray>(xvfb->display());
    EXPECT_TRUE(ChangesWithin(*watch, 5s));
    EXPECT_TRUE(watch->present());
}

}  // namespace

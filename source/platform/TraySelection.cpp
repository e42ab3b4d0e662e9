/*
 * Follows the owner of the tray selection over an X connection of its own. The constructor
 * subscribes to the root window and then looks for an owner; after that, update drains the arrived
 * events and looks again when a tray announces itself or the followed owner is destroyed. FOwner
 * carries the result from these lookups to present.
 */
#include "TraySelection.h"

#include "XcbReply.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform::tray {
namespace {

xcb_atom_t InternAtom(xcb_connection_t* connection, const std::string& name) {
    const auto reply = Own(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_screen_t* ScreenOf(xcb_connection_t* connection, int number) {
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Stops at the last screen, so a number that is too large still gives a valid one: with 2
    // screens, number 5 steps once and returns the second.
    for (int i = 0; i < number && screens.rem > 1; ++i) {
        xcb_screen_next(&screens);
    }
    return screens.data;
}

class X11TraySelection : public TraySelection {
public:
    X11TraySelection(xcb_connection_t* connection, int screen)
        : FConnection(connection),
          FRoot(ScreenOf(connection, screen)->root),
          FSelection(InternAtom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screen))),
          FManager(InternAtom(connection, "MANAGER")) {
        // A tray's MANAGER message goes to the root window for its structure listeners.
        Listen(FRoot);
        // Comes after listening on the root window: a tray that starts between the two steps is
        // found here or has its MANAGER message queued, so it is not missed.
        FollowOwner();
    }
    ~X11TraySelection() override { xcb_disconnect(FConnection); }

    bool present() const override { return FOwner != XCB_WINDOW_NONE; }
    int fd() const override { return xcb_get_file_descriptor(FConnection); }

    bool update() override {
        const bool before = present();
        // Runs until the queue is empty, because xcb may have read several events off the socket
        // at once and the descriptor does not become readable again for those.
        while (auto event = Own(xcb_poll_for_event(FConnection))) {
            // The top bit marks an event sent by another client, as MANAGER messages are: 161
            // becomes 33, XCB_CLIENT_MESSAGE.
            const auto type = event->response_type & ~0x80;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto* message =
                    reinterpret_cast<const xcb_client_message_event_t*>(event.get());
                // MANAGER announces owners of other selections too; the second data word names the
                // selection concerned.
                if (message->type == FManager && message->format == 32 &&
                    message->data.data32[1] == FSelection) {
                    FollowOwner();
                }
            } else if (type == XCB_DESTROY_NOTIFY) {
                const auto* destroyed =
                    reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get());
                // Former owners stay subscribed, so the end of one that was already replaced is
                // ignored.
                if (destroyed->window == FOwner) {
                    FollowOwner();  // another tray may have taken the selection meanwhile
                }
            }
        }
        // One tray replaced by another within the same call leaves presence as it was and gives
        // false.
        return present() != before;
    }

private:
    bool Listen(xcb_window_t window) {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // Waits for the server's verdict, so a window that is already gone is reported here and
        // not as an error among the events.
        const auto failure =
            Own(xcb_request_check(FConnection, xcb_change_window_attributes_checked(
                                                   FConnection, window, XCB_CW_EVENT_MASK, &mask)));
        return !failure;
    }

    // The owner now, followed to its end; an owner that ends before it is followed is asked
    // after again.
    void FollowOwner() {
        // An owner can be destroyed between the reply and Listen, which then fails; the next
        // attempt asks who owns the selection now. After three failures the tray counts as absent
        // until a new MANAGER message.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto reply = Own(xcb_get_selection_owner_reply(
                FConnection, xcb_get_selection_owner(FConnection, FSelection), nullptr));
            FOwner = reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
            if (FOwner == XCB_WINDOW_NONE || Listen(FOwner)) {
                return;
            }
        }
        FOwner = XCB_WINDOW_NONE;
    }

    xcb_connection_t* FConnection;
    xcb_window_t FRoot;
    xcb_atom_t FSelection;
    xcb_atom_t FManager;
    xcb_window_t FOwner = XCB_WINDOW_NONE;
};

}  // namespace

std::unique_ptr<TraySelection> makeX11TraySelection(std::string& error,
                                                    const std::string& displayName) {
    int screen = 0;
    xcb_connection_t* connection =
        xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screen);
    // xcb_connect returns an object even when it fails, and that object has to be released too.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        error = "no X display to find a notification area on";
        return nullptr;
    }
    return std::make_unique<X11TraySelection>(connection, screen);
}

}  // namespace platform::tray

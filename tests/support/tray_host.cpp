// A desktop's notification area in its simplest form, for the tests: takes the X11
// tray selection of the display's default screen, announces itself as trays do, and docks the
// icons that ask: each is embedded into its own strip at the top right of the screen and one
// line "dock <window> <pid of its program>" is written to the standard output. Runs until it is
// ended.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int StripSize = 32;  // the strip's side; the icon sits in its middle
constexpr int IconSize = 24;
constexpr std::uint32_t RequestDock = 0;

template <typename T>
std::unique_ptr<T, decltype(&std::free)> Own(T* reply) {
    return {reply, &std::free};
}

xcb_atom_t Atom(xcb_connection_t* connection, const std::string& name) {
    const auto reply = Own(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::uint32_t PidOf(xcb_connection_t* connection, xcb_window_t window) {
    const auto reply = Own(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, Atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                         0, 1),
        nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) {
        return 0;
    }
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

}  // namespace

int main() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "tray_host: no X display\n");
        return 1;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    const xcb_screen_t* screen = screens.data;

    // The strip stays above the windows the window manager places, where no window covers it.
    const xcb_window_t strip = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen->white_pixel, 1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, strip, screen->root,
                      static_cast<std::int16_t>(screen->width_in_pixels - StripSize), 0, StripSize,
                      StripSize, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection, strip);

    const xcb_atom_t selection =
        Atom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    const xcb_atom_t opcode = Atom(connection, "_NET_SYSTEM_TRAY_OPCODE");
    xcb_set_selection_owner(connection, strip, selection, XCB_CURRENT_TIME);
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen->root;
    manager.type = Atom(connection, "MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = strip;
    xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&manager));
    xcb_flush(connection);

    while (auto event = Own(xcb_wait_for_event(connection))) {
        if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE) {
            continue;
        }
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
        if (message->type != opcode || message->data.data32[1] != RequestDock) {
            continue;
        }
        const xcb_window_t icon = message->data.data32[2];
        // Given back to the root window when the host ends, as trays do.
        xcb_change_save_set(connection, XCB_SET_MODE_INSERT, icon);
        const std::int16_t offset = (StripSize - IconSize) / 2;
        xcb_reparent_window(connection, icon, strip, offset, offset);
        const std::uint32_t size[] = {IconSize, IconSize};
        xcb_configure_window(connection, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             size);
        xcb_map_window(connection, icon);
        xcb_flush(connection);
        std::printf("dock %u %u\n", icon, PidOf(connection, icon));
        std::fflush(stdout);
    }
    return 0;
}

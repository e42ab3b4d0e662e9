/*
 * Lists the top-level windows of an X display, topmost first, from the window list on the root
 * window and the properties of each window. List opens a connection for one call and puts it in
 * FConnection, through which the private helpers send their requests, so they may run only while
 * List does. Each helper waits for its reply, and a missing reply or property leaves a default
 * value instead of failing the whole list.
 */
#include "DesktopWindows.h"

#include "XcbReply.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform::display {

namespace {

class X11DesktopWindows : public DesktopWindows {
public:
    explicit X11DesktopWindows(std::string displayName) : FDisplayName(std::move(displayName)) {}

    std::optional<std::vector<TopLevelWindow>> List() override {
        std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
            xcb_connect(FDisplayName.empty() ? nullptr : FDisplayName.c_str(), nullptr),
            &xcb_disconnect);
        // xcb_connect returns an object even when it fails, so the error state has to be asked
        // for. A failed connection gives std::nullopt, while a display without listed windows
        // gives an empty vector.
        if (!connection || xcb_connection_has_error(connection.get())) {
            return std::nullopt;
        }
        FConnection = connection.get();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
        if (!screen) {
            return std::nullopt;
        }
        // The stacking list gives the z-order (bottom to top); the plain list is the fallback.
        std::vector<xcb_window_t> ids = Windows(screen->root, "_NET_CLIENT_LIST_STACKING");
        if (ids.empty()) {
            ids = Windows(screen->root, "_NET_CLIENT_LIST");
        }
        // Turns bottom-to-top into top-to-bottom: A, B, C becomes C, B, A.
        std::reverse(ids.begin(), ids.end());
        std::vector<TopLevelWindow> windows;
        for (xcb_window_t id : ids) {
            windows.push_back(Describe(id));
        }
        return windows;
    }

private:
    xcb_atom_t Atom(const char* name) {
        // The argument 1 means only if it exists: a name unknown to the server yields
        // XCB_ATOM_NONE instead of a new atom, and Property and Contains treat that as absent.
        auto reply = Own(xcb_intern_atom_reply(
            FConnection,
            xcb_intern_atom(FConnection, 1, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // The property's raw value; empty when it is missing or of another type.
    std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        if (property == XCB_ATOM_NONE) {
            return {};
        }
        // The length limit counts 4-byte units, so at most 65536 * 4 = 262144 bytes are read and a
        // longer value is cut there.
        auto reply = Own(xcb_get_property_reply(
            FConnection, xcb_get_property(FConnection, 0, window, property, type, 0, 1 << 16),
            nullptr));
        if (!reply || reply->type != type) {
            return {};
        }
        const int length = xcb_get_property_value_length(reply.get());
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<size_t>(std::max(length, 0)));
    }

    std::vector<uint32_t> Cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        const std::string raw = Property(window, property, type);
        // The division drops an incomplete last value: 10 bytes give 2 values.
        std::vector<uint32_t> values(raw.size() / sizeof(uint32_t));
        std::memcpy(values.data(), raw.data(), values.size() * sizeof(uint32_t));
        return values;
    }

    std::vector<xcb_window_t> Windows(xcb_window_t root, const char* property) {
        return Cardinals(root, Atom(property), XCB_ATOM_WINDOW);
    }

    TopLevelWindow Describe(xcb_window_t id) {
        TopLevelWindow window;
        window.id = id;
        window.title = Property(id, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"));
        if (window.title.empty()) {
            window.title = Property(id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        }
        // WM_CLASS holds the instance and the class, each closed by a zero byte.
        const std::string wmClass = Property(id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        const size_t split = wmClass.find('\0');
        if (split != std::string::npos) {
            // For "xterm\0XTerm\0" split is 5, and the text from index 6 up to the next zero is
            // "XTerm". With nothing after the first zero the class stays empty.
            window.className = std::string(wmClass.c_str() + split + 1);
        }
        // A window can close after the list was read; its reply is then null and the fields keep
        // their defaults, but the window stays in the result.
        if (auto geometry = Own(
                xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, id), nullptr))) {
            window.width = geometry->width;
            window.height = geometry->height;
        }
        if (auto attributes = Own(xcb_get_window_attributes_reply(
                FConnection, xcb_get_window_attributes(FConnection, id), nullptr))) {
            window.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        }
        const std::vector<uint32_t> state = Cardinals(id, Atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
        window.minimized = Contains(state, Atom("_NET_WM_STATE_HIDDEN"));
        const std::vector<uint32_t> types =
            Cardinals(id, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
        // A window that states no type counts as an application window; one that states types
        // needs NORMAL or DIALOG among them.
        window.applicationWindow = types.empty() ||
                                   Contains(types, Atom("_NET_WM_WINDOW_TYPE_NORMAL")) ||
                                   Contains(types, Atom("_NET_WM_WINDOW_TYPE_DIALOG"));
        return window;
    }

    static bool Contains(const std::vector<uint32_t>& values, xcb_atom_t atom) {
        // Without the first test, an atom the server does not know would match a zero in the list.
        return atom != XCB_ATOM_NONE &&
               std::find(values.begin(), values.end(), atom) != values.end();
    }

    std::string FDisplayName;
    xcb_connection_t* FConnection = nullptr;
};

}  // namespace

// Nothing connects here; an unreachable display shows only when List is called.
std::unique_ptr<DesktopWindows> makeX11DesktopWindows(const std::string& displayName) {
    return std::make_unique<X11DesktopWindows>(displayName);
}

}  // namespace platform::display

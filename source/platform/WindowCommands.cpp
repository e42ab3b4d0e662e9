/*
 * Sets a window's class and passes 32-bit commands to windows as X client messages. Each request
 * goes over a short-lived connection opened for it, so callers need none of their own. postCommand
 * builds the message that commandOf recognises at the receiver, and the two must agree on type
 * atom, format and window. A true result means that the server accepted the request, not that the
 * receiver has acted on it.
 */
#include "WindowCommands.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::display {

namespace {

constexpr char CommandType[] = "_NEMRIX_WM_COMMAND";

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

Connection Connect() {
    // xcb_connect returns an object even on failure; reset releases it and leaves the empty
    // pointer that callers test for.
    Connection connection(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (connection && xcb_connection_has_error(connection.get())) {
        connection.reset();
    }
    return connection;
}

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    // The 0 asks the server to create the atom if it does not exist yet, so sender and receiver
    // may ask in either order.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Atoms are the same for every client of a display: the command type is asked for once.
xcb_atom_t CommandAtom() {
    // A static's initialiser runs once, even when several threads make the first call together.
    static const xcb_atom_t atom = [] {
        const Connection connection = Connect();
        return connection ? InternAtom(connection.get(), CommandType) : xcb_atom_t{XCB_ATOM_NONE};
    }();
    return atom;
}

// Waits until the server has handled the request. This gets it sent before the caller's connection
// closes, and turns an error, such as a window that no longer exists, into false.
bool Checked(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    std::free(error);
    return error == nullptr;
}

// The length is in units of four bytes, so up to 4096 bytes are read. A window without the
// property, or one that is gone, gives an empty string.
std::string WindowClassProperty(xcb_connection_t* connection, xcb_window_t window) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024),
        nullptr);
    std::string value;
    if (reply && reply->type == XCB_ATOM_STRING) {
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<size_t>(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return value;
}

}  // namespace

bool setWindowClass(std::uint64_t window, const std::string& className) {
    const Connection connection = Connect();
    if (!connection) {
        return false;
    }
    const auto id = static_cast<xcb_window_t>(window);
    // WM_CLASS is the instance and the class, each closed by a zero byte.
    const std::string current = WindowClassProperty(connection.get(), id);
    // Keeps the instance and replaces the class: "term\0Term\0" with className "Mail" becomes
    // "term\0Mail\0", 10 bytes. An empty property gives an empty instance, and the value then
    // starts with a zero byte.
    const std::string instance = current.substr(0, current.find('\0'));
    std::string value = instance + '\0' + className + '\0';
    return Checked(connection.get(),
                   xcb_change_property_checked(connection.get(), XCB_PROP_MODE_REPLACE, id,
                                               XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                               static_cast<uint32_t>(value.size()), value.data()));
}

bool postCommand(std::uint64_t window, std::uint32_t command) {
    const Connection connection = Connect();
    const xcb_atom_t type = CommandAtom();
    if (!connection || type == XCB_ATOM_NONE) {
        return false;
    }
    // Zeroed, so the four data words after the command go out as 0.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window);
    event.type = type;
    event.data.data32[0] = command;
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever events that client selected.
    return Checked(connection.get(), xcb_send_event_checked(connection.get(), 0, event.window,
                                                            XCB_EVENT_MASK_NO_EVENT,
                                                            reinterpret_cast<const char*>(&event)));
}

std::optional<std::uint32_t> commandOf(const void* xcbEvent, std::uint64_t window) {
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    if (!event || (event->response_type & ~0x80) != XCB_CLIENT_MESSAGE) {
        return std::nullopt;
    }
    // Only client messages ask for the command type: the first asking connects to the display.
    return commandOf(xcbEvent, window, CommandAtom());
}

std::optional<std::uint32_t> commandOf(const void* xcbEvent, std::uint64_t window,
                                       std::uint32_t commandType) {
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    // Commands arrive through xcb_send_event, which sets the top bit of the type; it is masked out
    // before comparing.
    if (!event || (event->response_type & ~0x80) != XCB_CLIENT_MESSAGE) {
        return std::nullopt;
    }
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    // Format 32 is what makes data32 the right view of the data. The test for XCB_ATOM_NONE
    // matters when the command atom could not be had: commandType is then 0, and a message of type
    // 0 would match it.
    if (message->format != 32 || message->window != window || message->type != commandType ||
        message->type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    return message->data.data32[0];
}

}  // namespace platform::display

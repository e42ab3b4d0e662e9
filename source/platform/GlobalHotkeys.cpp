/*
 * Turns key presses anywhere on an X display into the ids of registered hot keys.
 * makeX11GlobalHotkeys connects and hands the connection over to the object, which works out once
 * which modifier bit is Num Lock. add finds the keycode and grabs it on the root window once per
 * lock state; pressed later compares arriving events with the list of grabs, leaving the lock bits
 * out. Grabbing, releasing and matching all rely on that one Num Lock bit, which stays as it was
 * at construction.
 */
#include "GlobalHotkeys.h"

#include "XcbReply.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace platform::hotkeys {
namespace {

constexpr std::uint32_t NumLockKeysym = 0xff7f;
constexpr std::uint8_t BadAccess = 10;

// X has no bits named Alt or Super; by convention they are Mod1 and Mod4. Control with Alt (6)
// gives 0x04 | 0x08 = 0x0C.
std::uint16_t ModifierMask(unsigned modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & Shift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Control)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Alt)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Super)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

class X11GlobalHotkeys : public GlobalHotkeys {
public:
    X11GlobalHotkeys(xcb_connection_t* connection)
        : FConnection(connection),
          FRoot(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root) {
        FNumLockMask = NumLockMask();
    }
    ~X11GlobalHotkeys() override {
        for (const Grab& grab : FGrabs) {
            Ungrab(grab);
        }
        xcb_disconnect(FConnection);
    }

    bool add(int id, unsigned modifiers, std::uint32_t keysym, std::string& error) override {
        // An earlier hot key of this id is dropped before anything can fail, so a failed add
        // leaves the id without one.
        remove(id);
        const xcb_keycode_t code = KeycodeOf(keysym);
        if (code == 0) {
            error = "the keyboard has no key for keysym " + std::to_string(keysym);
            return false;
        }
        Grab grab{id, code, ModifierMask(modifiers)};
        std::vector<std::uint16_t> done;
        for (const std::uint16_t locks : LockVariants()) {
            const auto cookie =
                xcb_grab_key_checked(FConnection, 1, FRoot, grab.Modifiers | locks, code,
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            // Waits for the server's answer, so a refused grab is known here and does not turn up
            // later among the events.
            if (const auto failure = Own(xcb_request_check(FConnection, cookie))) {
                error =
                    failure->error_code == BadAccess
                        ? "the key is already grabbed by another program"
                        : "the key grab failed with X error " + std::to_string(failure->error_code);
                // The grabs for the earlier lock states succeeded and would go on taking the key:
                // if the third fails, the first two are undone.
                for (const std::uint16_t undo : done) {
                    xcb_ungrab_key(FConnection, code, FRoot, grab.Modifiers | undo);
                }
                xcb_flush(FConnection);
                return false;
            }
            done.push_back(locks);
        }
        FGrabs.push_back(grab);
        return true;
    }

    void remove(int id) override {
        const auto it = std::find_if(FGrabs.begin(), FGrabs.end(),
                                     [id](const Grab& grab) { return grab.Id == id; });
        if (it != FGrabs.end()) {
            Ungrab(*it);
            xcb_flush(FConnection);
            FGrabs.erase(it);
        }
    }

    int fd() const override { return xcb_get_file_descriptor(FConnection); }

    std::vector<int> pressed() override {
        std::vector<int> ids;
        // With Num Lock on Mod2 (0x10), ignored is 0x12 and relevant 0xED, so a state of 0x16
        // matches a grab with Control (0x04). The limit of 0xFF also drops the mouse button bits
        // above the modifiers.
        const std::uint16_t ignored = XCB_MOD_MASK_LOCK | FNumLockMask;
        const std::uint16_t relevant = 0xFF & ~ignored;
        while (auto event = Own(xcb_poll_for_event(FConnection))) {
            if ((event->response_type & 0x7F) != XCB_KEY_PRESS) {
                continue;
            }
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
            for (const Grab& grab : FGrabs) {
                if (grab.Code == key->detail && grab.Modifiers == (key->state & relevant)) {
                    ids.push_back(grab.Id);
                }
            }
        }
        return ids;
    }

private:
    struct Grab {
        int Id;
        xcb_keycode_t Code;
        std::uint16_t Modifiers;
    };

    std::vector<std::uint16_t> LockVariants() const {
        std::vector<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK};
        // A grab matches its modifiers exactly, so each lock state needs its own. A Num Lock mask
        // of 0x10 gives 0, 0x02, 0x10 and 0x12; without this test a mask of 0 or 0x02 would repeat
        // variants.
        if (FNumLockMask != 0 && FNumLockMask != XCB_MOD_MASK_LOCK) {
            variants.push_back(FNumLockMask);
            variants.push_back(FNumLockMask | XCB_MOD_MASK_LOCK);
        }
        return variants;
    }

    void Ungrab(const Grab& grab) {
        for (const std::uint16_t locks : LockVariants()) {
            xcb_ungrab_key(FConnection, grab.Code, FRoot, grab.Modifiers | locks);
        }
    }

    // Returns 0 when no key has the keysym; X keycodes start at 8, so 0 is free for that. The
    // reply is a flat table with perCode entries for each keycode from min_keycode on.
    xcb_keycode_t KeycodeOf(std::uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(FConnection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const auto mapping = Own(xcb_get_keyboard_mapping_reply(
            FConnection, xcb_get_keyboard_mapping(FConnection, setup->min_keycode, count),
            nullptr));
        if (!mapping) {
            return 0;
        }
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int perCode = mapping->keysyms_per_keycode;
        // The unshifted meaning first: '1' before a key that gives '1' only with a modifier.
        for (int column = 0; column < perCode; ++column) {
            for (int code = 0; code < count; ++code) {
                if (keysyms[code * perCode + column] == keysym) {
                    return xcb_keycode_t(setup->min_keycode + code);
                }
            }
        }
        return 0;
    }

    std::uint16_t NumLockMask() {
        const xcb_keycode_t numLock = KeycodeOf(NumLockKeysym);
        const auto mapping = Own(xcb_get_modifier_mapping_reply(
            FConnection, xcb_get_modifier_mapping(FConnection), nullptr));
        // Unused slots of the modifier map hold 0, so a search for keycode 0 could match one of
        // them and name the wrong modifier.
        if (numLock == 0 || !mapping) {
            return 0;
        }
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                if (codes[modifier * perModifier + i] == numLock) {
                    // Rows follow the order of the mask bits, Shift, Lock, Control, then Mod1 to
                    // Mod5, so row 4 gives 0x10, which is Mod2.
                    return std::uint16_t(1u << modifier);
                }
            }
        }
        return 0;
    }

    xcb_connection_t* FConnection;
    xcb_window_t FRoot;
    std::uint16_t FNumLockMask = 0;
    std::vector<Grab> FGrabs;
};

}  // namespace

std::unique_ptr<GlobalHotkeys> makeX11GlobalHotkeys(std::string& error,
                                                    const std::string& displayName) {
    xcb_connection_t* connection =
        xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr);
    // xcb_connect reports failure through the connection object, not with a null pointer, and that
    // object has to be released too.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        error = "no X display to grab keys on";
        return nullptr;
    }
    return std::make_unique<X11GlobalHotkeys>(connection);
}

}  // namespace platform::hotkeys

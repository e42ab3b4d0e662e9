#pragma once
// Keys that reach this program whichever window has the keyboard: grabs on the root window of
// the X display. Each key is grabbed with and without the lock modifiers (Caps Lock, Num Lock),
// so it works whatever their state. A desktop without an X display (Wayland alone) offers no
// such grab.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::hotkeys {

enum Modifier : unsigned { Shift = 1, Control = 2, Alt = 4, Super = 8 };

class GlobalHotkeys {
public:
    virtual ~GlobalHotkeys() = default;
    // Grabs keysym (an X keysym, '1' is 0x31) with modifiers as hot key id, replacing an earlier
    // one of that id. False with the reason in error when another program holds the key or the
    // keyboard has no such key; nothing stays grabbed then.
    virtual bool add(int id, unsigned modifiers, std::uint32_t keysym, std::string& error) = 0;
    virtual void remove(int id) = 0;
    // The descriptor to watch for readability; pressed() then reads what arrived. Call
    // pressed() after add() as well: waiting for the grab's answer reads what had arrived, and
    // the descriptor no longer shows it.
    virtual int fd() const = 0;
    // The ids of the hot keys pressed since the last call, in order.
    virtual std::vector<int> pressed() = 0;
};

// The hot keys of the X display displayName (the environment's DISPLAY when empty); nullptr with
// the reason in error when there is no X display to connect to.
std::unique_ptr<GlobalHotkeys> makeX11GlobalHotkeys(std::string& error,
                                                    const std::string& displayName = {});

}  // namespace platform::hotkeys

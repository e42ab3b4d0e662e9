#pragma once
// When the page's context menu window closes: it lives while it or its page has the input, and
// a press of a mouse button outside it ends it.

enum class TContextMenuVerdict {
    Keep,
    Close,
    Activate,  // a press inside: the menu window takes the input
};

struct TContextMenuFacts {
    bool Showing = true;
    bool Active = true;  // the menu window or its page has the input
    bool ButtonDown = false;
    bool PressInside = false;
};

TContextMenuVerdict ContextMenuCheck(const TContextMenuFacts& facts);

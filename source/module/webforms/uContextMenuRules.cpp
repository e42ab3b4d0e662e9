/*
 * Tests visibility, then input, then the button, so a menu without input closes wherever the press
 * fell.
 */
#include "uContextMenuRules.h"

TContextMenuVerdict ContextMenuCheck(const TContextMenuFacts& facts) {
    if (!facts.Showing) {
        return TContextMenuVerdict::Keep;
    }
    if (!facts.Active) {
        return TContextMenuVerdict::Close;
    }
    if (!facts.ButtonDown) {
        return TContextMenuVerdict::Keep;
    }
    return facts.PressInside ? TContextMenuVerdict::Activate : TContextMenuVerdict::Close;
}

/*
 * Decides in a fixed order what Escape closes: an editable field wins over everything, then comes
 * a main browser or main-bottom popup, then a popup of another known kind; the rest get None.
 */
#include "EscapeRule.h"

#include "PopupKinds.h"

TEscapeAction ApplyEscapeRule(const TEscapeInput& input) {
    if (input.InEditableField) {
        return TEscapeAction::None;
    }
    const bool actsAsMain =
        input.Role == TBrowserRole::Main ||
        (input.Role == TBrowserRole::Popup && input.PopupKind == popup_kind::MainBottom);
    if (actsAsMain) {
        return input.ReactivationPending ? TEscapeAction::None : TEscapeAction::CloseMainWindow;
    }
    if (input.Role == TBrowserRole::Popup && input.PopupKind != popup_kind::None) {
        return TEscapeAction::CloseWebViewWindow;
    }
    return TEscapeAction::None;
}

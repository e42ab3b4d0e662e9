/*
 * Two pure decisions made from a browser's role and kind: one says whether a focus gain is
 * reported, the other whether a focus request is refused. Neither keeps any state.
 */
#include "FocusRule.h"

#include "PopupKinds.h"

namespace {

bool IsAlarmKind(int kind) {
    return kind == popup_kind::Alarm || kind == popup_kind::AlarmNotice;
}

}  // namespace

bool ShouldReportGotFocus(TBrowserRole role, int popupKind, int loginState) {
    constexpr int loggedOn = 5;
    return loginState == loggedOn && role == TBrowserRole::Popup && popupKind != popup_kind::None &&
           !IsAlarmKind(popupKind) && popupKind != popup_kind::MainBottom;
}

TSetFocusDecision DecideSetFocus(TBrowserRole role, int popupKind, TFocusSource source,
                                 bool mainWindowInitialised) {
    switch (role) {
        case TBrowserRole::Main:
            return {!mainWindowInitialised, false};
        case TBrowserRole::Popup:
            // A popup refuses focus that comes from navigation. A system request for kind 20 gives
            // {false, true}, allowed and announced, while MainBottom gives {false, false}.
            if (source == TFocusSource::Navigation || popupKind == popup_kind::None ||
                IsAlarmKind(popupKind)) {
                return {true, false};
            }
            return {false, popupKind != popup_kind::MainBottom};
        case TBrowserRole::Other:
            break;
    }
    return {};
}

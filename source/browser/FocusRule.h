#pragma once
// Which browser may take the keyboard focus, and when a web-view window hears that its browser
// got it.

#include "WebPage.h"

enum class TFocusSource { Navigation, System };

// Got focus: true when the popup's web-view window is told (only while logged on, never for
// kind 0, the two alarm kinds and the main-bottom page).
bool ShouldReportGotFocus(TBrowserRole role, int popupKind, int loginState);

struct TSetFocusDecision {
    bool Cancel = false;
    bool NotifyWebViewWindow = false;  // the web-view window hears of it before it is allowed
};

// mainWindowInitialised: the main window has finished its construction.
TSetFocusDecision DecideSetFocus(TBrowserRole role, int popupKind, TFocusSource source,
                                 bool mainWindowInitialised);

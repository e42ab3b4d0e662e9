#pragma once
// What the Escape key does in a browser: hide the main window, close a web-view window, or
// nothing (an editable field keeps its Escape).

#include "WebPage.h"

enum class TEscapeAction { None, CloseMainWindow, CloseWebViewWindow };

struct TEscapeInput {
    TBrowserRole Role = TBrowserRole::Other;
    int PopupKind = 0;
    bool InEditableField = false;
    // The re-activation window exists and its timer runs: the main window stays.
    bool ReactivationPending = false;
};

TEscapeAction ApplyEscapeRule(const TEscapeInput& input);

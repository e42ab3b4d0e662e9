#pragma once
// The drag guard of a window: one drag-file window per 1.5 s, however often files are dragged
// over the window meanwhile. And which window a file drag over a browser belongs to.

#include "WebPage.h"

#include <chrono>
#include <optional>

class TDragGuard {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds Span{1500};

    // True (and the guard starts) when the guard is not running at now.
    bool TryBegin(Clock::time_point now);

private:
    std::optional<Clock::time_point> FStarted;
};

enum class TDragTarget { None, MainWindow, WebViewWindow };

// A drag without files, over the context menu or the main-bottom page, or over any other browser
// than the main one and the popups, opens nothing.
TDragTarget DragTargetOf(TBrowserRole role, int popupKind, bool carriesFiles);

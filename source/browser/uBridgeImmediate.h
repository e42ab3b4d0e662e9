#pragma once
// The bridge functions answered within the call, from the client's own state.

#include "uBridgeCall.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the bridge reads of a natively hosted window.
struct TBridgeWindowState {
    bool IsMain = false;
    QString Caption;
    bool OnlyBorder = false;
    bool Visible = false;
    bool Minimized = false;
    bool Foreground = false;  // the window or its browser has the desktop's focus
    bool Active = false;      // the window's own active flag
    int Width = 0, Height = 0, MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
};

// One screen-share source: its texts, or none (the page then sees an unset entry).
using TScreenSource = std::optional<QStringList>;

// What the higher layers (controller, data module, window registry) lend the bridge. A member
// left empty answers its neutral value (no window, 0, the empty text, false, no sources).
struct TBridgeHost {
    // The window of a direct name ("app-main:0" and "NEMRIX" name the main window).
    std::function<std::optional<TBridgeWindowState>(const QString& directName)> FindWindow;
    std::function<int()> IdleSeconds;
    std::function<QString()> PlaceTypeForZUVB;
    std::function<bool()> RovintaServerInUse;
    std::function<bool()> RovintaViewerInUse;
    std::function<QList<TScreenSource>()> ScreenSources;
};

// The answer of a checked call of an immediate function: a boolean, a number or a string, or
// for the screen list an array of sources (null for a source without texts). Throws
// std::exception on failure.
QJsonValue AnswerImmediate(const TBridgeCall& call, const TBridgeHost& host);

// True when path is absolute and has no "." or ".." part and no NUL.
bool IsSafeAbsolutePath(const QString& path);
// A path from the page as a local path: backslash pairs halved; std::nullopt unless it is
// absolute and has no "." or ".." part and no NUL.
std::optional<QString> PagePathToLocal(const QString& text);

// The PNG copy of a ".bmp" file (any case) in LocalAppDataPath/tmp/bmptopng, named by a time
// stamp id; its full path, empty when path is no bitmap file or anything fails. path may be a
// "file:" address.
QString ConvertBmpToPng(const QString& path);

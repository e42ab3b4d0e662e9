#pragma once
// The forwarded bridge functions, one table for each area of the client. The executor looks a
// name up in every table; each table lives beside the handlers of its area.

#include "uForwardedCalls.h"

#include <span>

// A call's argument at index: its text, flag or number; empty, false or 0 when it is missing
// or of another type.
QString TextArg(const TBridgeMessage& message, qsizetype index);
bool FlagArg(const TBridgeMessage& message, qsizetype index);
qint32 IntArg(const TBridgeMessage& message, qsizetype index);

struct TForwardedEntry {
    const char* Name;
    TForwardedHandler Handler;
};

// Program state, presence, the page's socket and downloads.
std::span<const TForwardedEntry> ForwardedCoreCalls();
// Windows the page drives, the application lock and the main window's support.
std::span<const TForwardedEntry> ForwardedWindowCalls();
// The update decision, the about and shortcut-key windows.
std::span<const TForwardedEntry> ForwardedUpdateCalls();
// The settings window.
std::span<const TForwardedEntry> ForwardedSettingCalls();
// P2P signalling and the send and receive windows.
std::span<const TForwardedEntry> ForwardedP2PCalls();
// Images, handwriting, printing and files.
std::span<const TForwardedEntry> ForwardedFileCalls();
// Certificate log-in and the remote-support plug-in.
std::span<const TForwardedEntry> ForwardedPluginCalls();

#pragma once
// The client's program block for a first start, the entry of the client library (see
// uClientLibrary.h): start-up in its fixed order, the message loop and the end of the program.

#include "uClientLibrary.h"

#include <optional>

// The remote-debugging port when the machine's setting turns debugging on: the value
// "RemoteDebugging" (REG_DWORD, not 0) of HKLM "Software\Zephlor".
std::optional<int> ReadRemoteDebuggingPort();

extern "C" TClientEntry NemrixFirstStart;

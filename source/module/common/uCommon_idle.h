#pragma once
// TCommonClass: the session's idle time (uCommon_idle.cpp).

namespace TCommonClass {

// Seconds since the last keyboard or mouse input; 0 where the display server does not tell
// (only X11 does).
int GetIdleSeconds();

}  // namespace TCommonClass

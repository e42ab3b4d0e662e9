#pragma once
// The popup kinds whose browser events the event host treats apart from the others (the
// numbers of the popup window-name kind table).

namespace popup_kind {
constexpr int None = 0;  // not a known web-view window
constexpr int ContextMenu = 20;
constexpr int Alarm = 22;
constexpr int AlarmNotice = 23;
constexpr int MainBottom = 61;
}  // namespace popup_kind

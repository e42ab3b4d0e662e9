#pragma once
// The tray's status icons: which picture stands for which own status, the tip text of each, and
// how an own status message splits into its mark and its sub-status word.

#include <QString>

#include <optional>

// Indices of the status icons (index 1 is not used).
enum TTrayIconIndex : int {
    tiOffline = 0,
    tiOnline = 2,
    tiAutoAwayMobile = 3,
    tiAutoAway = 4,
    tiLocked = 5,
    tiAway = 6,
    tiMeeting = 7,
    tiOutside = 8,
    tiMeal = 9,
    tiBusy = 10,
    tiPhone = 11,
};
constexpr int TrayIconCount = 12;

// The tip's status text of an icon, from the language table; empty for an unused index.
QString TrayStatusText(int index);
// The tip's status text of the temporary lock.
QString TrayTemporaryLockText();

struct TStatusMessage {
    QString Text;
    QString Mark;
};
// Up to one character is only the mark; a longer message starting with a letter is all text,
// otherwise its first character is the mark and the rest the text.
TStatusMessage SplitStatusMessage(const QString& message);

// The icon for a sub-status word; none for a word the client does not know.
std::optional<int> TrayIconForStatusText(const QString& text, bool mobileNotices);

#pragma once
// The colour scheme text of a window: entries separated by ":", at least 16 of them.

#include <QString>
#include <QStringList>

constexpr int ColorSchemeEntryCount = 16;

// Splits Text at ":" into List and pads it with empty entries to 16; always true.
bool SplitColorScheme(const QString& Text, QStringList& List);

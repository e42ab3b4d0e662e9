/*
 * Turns a scheme text into a fresh list of at least 16 entries, keeping any surplus.
 */
#include "uColorScheme.h"

bool SplitColorScheme(const QString& Text, QStringList& List) {
    List = Text.isEmpty() ? QStringList() : Text.split(u':');
    while (List.size() < ColorSchemeEntryCount)
        List.append(QString());
    return true;
}

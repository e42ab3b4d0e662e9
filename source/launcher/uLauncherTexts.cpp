/*
 * Fetches a user text by passing its id to the language lookup.
 */
#include "uLauncherTexts.h"

#include "uPlugin_lang.h"

QString LauncherText(int id) {
    return GetPluginLangStr(id);
}

#pragma once
// The launcher's user texts: the language file's entry by id, else the built-in Korean text.

#include <QString>

QString LauncherText(int id);

#pragma once
// Applies the tray menu's visibility rules to the menu's entries, found by their object names.

#include "uTrayMenuRules.h"

class QMenu;

void ApplyTrayMenuVisibility(QMenu* menu, const TTrayMenuVisibility& visibility);

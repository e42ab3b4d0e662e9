#pragma once
// P2P lines go to the program's event log.

#include <string>

void P2PLog(const std::string& text);

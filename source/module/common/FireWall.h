#pragma once
// Registering the program with the system firewall so that peers can reach its P2P listener.

#include <QString>

// Adds the program to the firewall's list of allowed programs where the platform keeps such a
// list; false when it was not added.
bool AddApplicationToFirewall(const QString& name, const QString& exePath);

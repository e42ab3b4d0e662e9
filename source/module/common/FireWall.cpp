#include "FireWall.h"

#include "uGlobal.h"

// Linux firewalls (nftables, firewalld, ufw) filter by port and address, not by program, and
// change only with administrator rights: there is no list to add the program to.
bool AddApplicationToFirewall(const QString& name, const QString& exePath) {
    LogThread->Log(QStringLiteral("EVENT"),
                   QStringLiteral("AddFirewallException : ") + name + QStringLiteral(" : ") +
                       exePath +
                       QStringLiteral(" : not supported on this platform (no per-program "
                                      "firewall list)"));
    return false;
}

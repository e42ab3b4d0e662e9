#pragma once
// The rules of the update checks: how the installed counters compare with the server's, and
// what the web application's version reply says.

#include <QByteArray>
#include <QString>

struct TProductInstallInfo;

// -1 the server gave no counters (any is -1); 3 a full installation is due; 0 up to date or the
// optional update was ignored; 2 a required update; 1 an optional update.
int ClassifyUpdate(const TProductInstallInfo& installed, qint32 serverInstallVer,
                   qint32 serverCurrentCount, qint32 serverMustCount);

// The web application's version from the version address's reply: its VERSION when RESULT is
// "SUCCESS", else empty (also for a reply that is not a JSON object).
QString VersionFromReply(const QByteArray& body);

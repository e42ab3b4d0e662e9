/*
 * Compares an installation's counters with the server's and picks a version out of a JSON reply.
 * The two functions share no state and report failure in their result, as -1 or an empty string.
 */
#include "uUpdateCheck.h"

#include "uProductInfo.h"

#include <QJsonDocument>
#include <QJsonObject>

int ClassifyUpdate(const TProductInstallInfo& installed, qint32 serverInstallVer,
                   qint32 serverCurrentCount, qint32 serverMustCount) {
    if (serverInstallVer == -1 || serverCurrentCount == -1 || serverMustCount == -1) {
        return -1;
    }
    if (installed.InstallVer < serverInstallVer) {
        return 3;
    }
    if (installed.CurrentCount >= serverCurrentCount) {
        return 0;
    }
    if (installed.MustCount < serverMustCount) {
        return 2;
    }
    // Reached only for an optional update: with 5 installed and 7 on the server, an ignored count
    // of 6 gives 1, and 7 gives 0.
    if (installed.IgnoreCount < serverCurrentCount) {
        return 1;
    }
    return 0;
}

QString VersionFromReply(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body.trimmed());
    if (!document.isObject()) {
        return {};
    }
    const QJsonObject reply = document.object();
    if (reply.value(QStringLiteral("RESULT")).toString() != QLatin1String("SUCCESS")) {
        return {};
    }
    const QJsonValue version = reply.value(QStringLiteral("VERSION"));
    // A missing VERSION gives an empty string, like a failed reply.
    return version.isDouble() ? QString::number(version.toDouble(), 'g', 17) : version.toString();
}

/*
 * Converts the UTF-8 text to a QString and hands it to LogThread under the name EVENT.
 */
#include "P2PLog.h"

#include "uGlobal.h"

void P2PLog(const std::string& text) {
    LogThread->Log(QStringLiteral("EVENT"), QString::fromStdString(text));
}

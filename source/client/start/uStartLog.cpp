/*
 * Writes start steps through the global LogThread, which must exist by then.
 */
#include "uStartLog.h"

#include "uGlobal.h"

void LogStartEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

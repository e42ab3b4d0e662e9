#pragma once
// The event-log lines that mark the steps of a start: the first start and a second start write
// them alike, and the main module's pair brackets everything else a run logs.

#include <QString>

inline const QString StartLogInit = QStringLiteral("###INIT###");
inline const QString StartLogStart = QStringLiteral("###START###");
inline const QString StartLogDuplCheck = QStringLiteral("###DUPL CHECK###");
inline const QString StartLogFinal = QStringLiteral("###FINAL###");

// One line of kind "EVENT".
void LogStartEvent(const QString& text);

#pragma once
// The retention of old log files: a week of them is kept.

#include <QDate>
#include <QString>

#include <optional>

// Deletes every "*.log" file directly in folder whose last-write date lies more than 7 calendar
// days before today. A failure ends the scan; its message is returned for the caller to log.
// A folder that does not exist holds nothing to delete.
std::optional<QString> DeleteOldLogFiles(const QString& folder, const QDate& today);

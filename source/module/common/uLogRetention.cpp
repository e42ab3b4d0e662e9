/*
 * Walks the folder's log files and removes the outdated ones, stopping at the first that cannot be
 * removed.
 */
#include "uLogRetention.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 keptDays = 7;

}  // namespace

std::optional<QString> DeleteOldLogFiles(const QString& folder, const QDate& today) {
    const QDir dir(folder, QStringLiteral("*.log"), QDir::NoSort,
                   QDir::Files | QDir::Hidden | QDir::CaseSensitive);
    for (const QFileInfo& file : dir.entryInfoList()) {
        // Calendar days count, not hours: on the 10th a file from the 3rd stays (7) and one from
        // the 2nd goes (8).
        if (file.lastModified().date().daysTo(today) <= keptDays) {
            continue;
        }
        QFile old(file.filePath());
        if (!old.remove()) {
            return "cannot delete " + file.filePath() + ": " + old.errorString();
        }
    }
    return std::nullopt;
}

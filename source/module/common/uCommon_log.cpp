/*
 * Appends time-stamped lines to daily log files. The TCommonClass writers put
 * AppInfo.DocumentsPath before the subfolder and hand over to AppendLogLine, which checks the
 * folder, takes writerLock, creates the folder and writes through AppendToFile. Failures to
 * create, open or write leave as std::runtime_error, so callers must expect exceptions.
 */
#include <QDir>
#include <QFile>

#include <mutex>
#include <stdexcept>

#include "uCommon_log.h"
#include "uGlobal.h"
#include "uLogClock.h"
#include "uLogFile.h"

namespace {

// One writer at a time, whichever thread calls: lines never interleave within a file.
std::mutex writerLock;

std::runtime_error WriteError(const QString& what) {
    return std::runtime_error(what.toStdString());
}

QString DateFileName(const QDate& date, const QString& suffix) {
    return date.toString(QStringLiteral("yyyyMMdd")) + suffix;
}

QByteArray StampedLine(const QDateTime& at, const QString& text) {
    return ("[" + at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz")) + "] " + text + "\r\n")
        .toUtf8();
}

void AppendToFile(const QString& path, const QByteArray& line) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        throw WriteError("cannot open the log file " + path + ": " + file.errorString());
    }
    // Flushing here makes a failed write, such as on a full disk, throw instead of passing
    // unnoticed when the file closes.
    if (file.write(line) != line.size() || !file.flush()) {
        throw WriteError("cannot write the log file " + path + ": " + file.errorString());
    }
}

}  // namespace

void AppendLogLine(const QString& folder, const QString& kind, const QString& text) {
    if (!QDir::isAbsolutePath(folder)) {
        throw WriteError("the log folder \"" + folder + "\" is not an absolute path");
    }
    std::lock_guard lock(writerLock);
    if (!QDir().mkpath(folder)) {
        throw WriteError("cannot create the log folder " + folder);
    }
    // One clock reading serves both the file name and the stamp, so a line written around midnight
    // still matches its file's date.
    const QDateTime now = TLogClock::Now();
    const QString path = folder + "/" + kind + DateFileName(now.date(), QStringLiteral(".log"));
    AppendToFile(path, StampedLine(now, text));
}

void TCommonClass::WriteLogFile(const QString& subFolder, const QString& kind,
                                const QString& text) {
    AppendLogLine(AppInfo.DocumentsPath + subFolder, kind, text);
}

void TCommonClass::WriteEventLog(const QString& subFolder, const QString& text) {
    WriteLogFile(subFolder, QStringLiteral("EVENT"), text);
}

void TCommonClass::WriteErrorLog(const QString& subFolder, const QString& text) {
    WriteLogFile(subFolder, QStringLiteral("ERROR"), text);
}

QString TCommonClass::GetDateFileName(const QString& suffix) {
    return DateFileName(TLogClock::Now().date(), suffix);
}

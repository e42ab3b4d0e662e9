/*
 * Declares the writers of daily event and error logs; the kind becomes the start of the file name.
 */
#pragma once
// TCommonClass: log files (uCommon_log.cpp).

#include <QString>

namespace TCommonClass {

void WriteLogFile(const QString& subFolder, const QString& kind, const QString& text);
void WriteEventLog(const QString& subFolder, const QString& text);
void WriteErrorLog(const QString& subFolder, const QString& text);
QString GetDateFileName(const QString& suffix);

}  // namespace TCommonClass

#pragma once
// The daily log files: one file a category and day, one stamped line per call.

#include <QString>

// Appends "[yyyy-MM-dd hh:mm:ss:zzz] text" and CR LF, in UTF-8, to folder/<kind><yyyymmdd>.log,
// creating the folder with its parents. Calls from all threads are written one at a time.
// Throws std::runtime_error naming the folder or file when the line cannot be written.
void AppendLogLine(const QString& folder, const QString& kind, const QString& text);

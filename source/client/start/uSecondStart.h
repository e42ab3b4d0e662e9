#pragma once
// A second start: the user starts the program while an instance runs. It writes the start's log
// lines, hands its command line to the running instance's main window and ends; it needs neither
// the browser nor the windows, so the program runs it without loading them.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The hand-over channel of the main window: the window class name followed by ".UnicodeClass".
inline const QString MainWindowHandOverName = QStringLiteral("TFrmNemrix.UnicodeClass");

// The hand-over text of a second start: the program path and each argument, one a line, each
// line ended by CR LF, in UTF-8, followed by one zero byte.
QByteArray BuildHandOverText(const QString& programPath, const QStringList& arguments);

// Everything after the instance lock was found taken; the program's exit code.
int RunSecondStart(int argc, char** argv);

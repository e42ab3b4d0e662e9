#pragma once
// The client's program block: start-up in its fixed order, the single-instance check, the
// hand-over of a second start's command line, the message loop and the end of the program.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The hand-over text of a second start: the program path and each argument, one a line, each
// line ended by CR LF, in UTF-8, followed by one zero byte.
QByteArray BuildHandOverText(const QString& programPath, const QStringList& arguments);

// The remote-debugging port when the machine's setting turns debugging on: the value
// "RemoteDebugging" (REG_DWORD, not 0) of HKLM "Software\Zephlor".
std::optional<int> ReadRemoteDebuggingPort();

int NemrixMain(int argc, char** argv);

#pragma once
// What the page may open through the shell. A document or folder goes to the desktop's opener;
// a program the page names is never run by a plain open (its folder is shown instead), and a
// program with parameters runs only when it belongs to the installation.

#include <QString>

enum class TShellAction {
    Open,        // Target handed to the desktop's opener
    ShowFolder,  // Target is the folder of a program that is not run
    Run,         // Target started with the parameters as separate arguments, never through a shell
    Refuse,      // nothing happens; Reason says why
};

struct TShellDecision {
    TShellAction Action = TShellAction::Refuse;
    QString Target;
    QString Reason;
};

// A file the desktop would run rather than show: an executable, a script or a launcher.
bool IsRunnableFile(const QString& path);

// pcFuncOpenShell: path as the page gave it (backslash pairs already halved).
TShellDecision DecideOpenShell(const QString& path);
// pcFuncOpenShellWithParam: only a program inside installFolder runs.
TShellDecision DecideOpenShellWithParam(const QString& path, const QString& installFolder);

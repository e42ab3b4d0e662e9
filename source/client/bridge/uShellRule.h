#pragma once
// What the page may open through the shell. A folder goes to the desktop's opener, and so does a
// file whose type a viewer shows (a picture, a PDF, plain text, sound or video); any other file
// (a program, a script, a launcher, an archive a runtime would run, an office document) has its
// folder shown instead, for the user to decide. With parameters, only the programs of a fixed
// table run, each with the one argument form the client itself gives it.

#include <QString>
#include <QStringList>

enum class TShellAction {
    Open,        // Target handed to the desktop's opener
    ShowFolder,  // Target is the folder of a file that is not opened
    Run,         // Target started with Arguments as separate words, never through a shell
    Refuse,      // nothing happens; Reason says why
};

struct TShellDecision {
    TShellAction Action = TShellAction::Refuse;
    QString Target;
    QString Reason;
    QStringList Arguments;  // Run only
};

// A file the desktop would run rather than show: an executable, a script or a launcher.
bool IsRunnableFile(const QString& path);

// A MIME type whose desktop handler only shows what it opens.
bool IsViewerType(const QString& mimeType);

// pcFuncOpenShell: path as the page gave it (backslash pairs already halved). A file opens only
// when both its name and its content say a viewer's type.
TShellDecision DecideOpenShell(const QString& path);
// pcFuncOpenShellWithParam: only a program of the table inside installFolder runs, and only when
// the parameters are word for word the form the table gives it.
TShellDecision DecideOpenShellWithParam(const QString& path, const QString& parameters,
                                        const QString& installFolder);

#pragma once
// What the page may open through the shell. A folder goes to the desktop's application for
// folders, and a file whose type a viewer shows (a picture, a PDF, plain text, sound or video) to
// the desktop's application for that type; any other file (a program, a script, a launcher, a
// PostScript program, an archive a runtime would run, an office document) has its folder shown
// instead, for the user to decide. With parameters, only the programs of a fixed
// table run, each with the one argument form the client itself gives it.

#include <QString>
#include <QStringList>

enum class TShellAction {
    Open,        // Target opened with the desktop's application for MimeType
    ShowFolder,  // Target is the folder of a file that is not opened (MimeType a folder's)
    Run,         // Target started with Arguments as separate words, never through a shell
    Refuse,      // nothing happens; Reason says why
};

struct TShellDecision {
    TShellAction Action = TShellAction::Refuse;
    QString Target;
    QString Reason;
    QStringList Arguments;  // Run only
    QString MimeType;       // Open and ShowFolder: the type Target is opened as
};

// A file the desktop would run rather than show: an executable, a script or a launcher.
bool IsRunnableFile(const QString& path);

// A MIME type whose desktop handler only shows what it opens.
bool IsViewerType(const QString& mimeType);

// pcFuncOpenShell: path as the page gave it (backslash pairs already halved). A file opens only
// when both its name and its content say a viewer's type.
TShellDecision DecideOpenShell(const QString& path);
// pcFuncOpenShellWithParam: only a program of the table inside installFolder runs, only when the
// parameters are word for word the form the table gives it, and only when the program and its
// folder are root's or the user's and writable by no one else.
TShellDecision DecideOpenShellWithParam(const QString& path, const QString& parameters,
                                        const QString& installFolder);

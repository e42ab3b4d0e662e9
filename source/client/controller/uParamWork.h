#pragma once
// The client's command line as lines (line 0 the program, line 1 the switch, lines 2 to 5 its
// values): which switch it is, how a full user id splits, and which hand-over texts a running
// client accepts.

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TParamSwitch {
    None,  // fewer than two lines, or a switch the client does not know
    Update,
    Install,
    Uninstall,
    StopApp,
    Show,
    Login,
    Logout,
    RequestChat,
    RequestNote,
};

// switchLine: line 1 in lower case.
TParamSwitch ClassifyParamSwitch(const QString& switchLine);

// The switches after which the program ends.
bool IsTerminatingSwitch(TParamSwitch option);

struct TFullUserID {
    QString CompanyCode;
    QString UserID;
};

// "company.user": without a "." the company is empty and the whole text the user id; parts after
// the second are dropped.
TFullUserID SplitFullUserID(const QString& fullId);

// The lines of a hand-over text: its bytes up to the first zero byte (or all of them when there
// is none), UTF-8, one line per CR LF; an empty value line keeps its place.
QStringList HandOverLines(const QByteArray& bytes);

// A hand-over is taken when it has 1 to 6 lines and its first is the product word or names a
// program file of the same name as ours (both without regard to case).
bool IsAcceptedHandOver(const QStringList& lines, const QString& ownProgramFileName);

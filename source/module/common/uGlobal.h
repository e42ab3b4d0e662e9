#pragma once
// The program-wide information of the client and the launcher: who is running, where its folders
// are, and the one log thread. The UI thread fills and owns these records.

#include <QString>

#include <memory>

#include "uLogThread.h"

struct TAppInfo {
    QString AppFolderName;     // the product folder word of every data folder
    QString LogSubFolder;      // the log folder below DocumentsPath
    QString ExePath;           // folder of the running program, ending in "/"
    QString ExeVersion;        // major.minor.release of the running program
    QString OSInfo;            // the operating-system description on one line
    QString LocalAppDataPath;  // each of the paths ending in "/" ends in exactly one
    QString CommonAppDataPath;
    QString DocumentsPath;
    QString CachePath;           // browser cache
    QString UserDataPath;        // browser user data
    QString ResourcesPath;       // no closing "/"
    QString ResourcesImgPath;    // no closing "/"
    QString LocalResourcesPath;  // no closing "/"
};

enum class TAppProgram { Client, Launcher };

extern TAppInfo AppInfo;
extern const std::unique_ptr<TLogThread> LogThread;
extern const bool IsWin2000Up;
extern const bool IsVistaUp;

// Fills AppInfo for the running program and points LogThread at its log folder; the first thing
// the program does. The launcher's OSInfo, CachePath, UserDataPath and the three resource paths
// stay empty. A special folder that cannot be found leaves the fields built on it empty.
void FillAppInfo(TAppProgram program);

// The operating system's description on one line, as the client's AppInfo.OSInfo holds it.
QString OneLineOSInfo();

// The end of the program: every line logged so far is written, LogThread ends and AppInfo is
// cleared.
void FinalizeGlobal();

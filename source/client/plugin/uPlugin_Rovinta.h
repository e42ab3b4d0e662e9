#pragma once
// The remote-support plug-in: its server part (on the PC that is helped) and its viewer part (on
// the helping PC) are started through the plug-in's library, stopped, asked whether they run and
// watched while the user is logged on. The plug-in reports back to the main window with
// numbered commands (uPlugin_RovintaRules.h).

#include "uPlugin_RovintaRules.h"

#include <QString>

// The plug-in's state; main thread only.
extern TRovintaState Rovinta;

// The parts' folders below the program folder.
QString RovintaServerFolder();
QString RovintaViewerFolder();

// The page texts of a start and where the plug-in's servers are.
struct TRovintaStartTexts {
    QString First;
    QString Second;
    QString Third;
    QString Fourth;
};
struct TRovintaServers {
    QString MainServerIP;
    int MainServerPort = 0;
    int RelayServerPort = 0;
};

bool RovintaStartServer(const QString& caller, const TRovintaStartTexts& texts,
                        const TRovintaServers& servers, const QString& serverFolder,
                        const QString& windowClassName, bool option1, bool option2, bool option3);
bool RovintaStartViewer(const QString& caller, const TRovintaStartTexts& texts,
                        const TRovintaServers& servers, const QString& viewerFolder,
                        const QString& windowClassName, bool option);
bool RovintaStopServer(const QString& caller, const QString& serverFolder, bool forced);
bool RovintaStopViewer(const QString& caller, const QString& viewerFolder, bool forced);
bool RovintaServerInUse(const QString& serverFolder);
bool RovintaViewerInUse();
bool RovintaCheckServiceInfo(const QString& serverFolder);
void RovintaDeleteAppData();

// One step of the watchdog (TimerRovintaCheck).
void RovintaCheck();

// A command posted to the main window; acts on the plug-in's events only.
void RovintaOnCommand(int command);

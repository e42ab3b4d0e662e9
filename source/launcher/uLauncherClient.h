#pragma once
// The client program of the installation, as the launcher stops and starts it.

#include <QString>
#include <QStringList>

#include "uCommon_process.h"

// <install>/nemrix
QString ClientProgramPath(const QString& InstallFolder);

// Ends the client (polite request, then by force after timeoutMs): the one of the user the
// launcher acts for (uLauncherClientAccount.h).
TTerminateResult StopClient(const QString& InstallFolder, int timeoutMs = 2000);

enum class TClientStart { Started, Failed, Refused };

// Starts the client detached with arguments, as the user the launcher acts for, in that user's
// session: a launcher made root by sudo or pkexec starts it as the user who asked, a root one
// with no such user refuses (Refused, nothing started). Failed with error set when it could not
// be started; a missing program file starts nothing.
TClientStart StartClient(const QString& InstallFolder, const QStringList& arguments,
                         QString& error);

// Whether this launcher would refuse to start the client.
bool ClientStartRefused();
// The refusal as the launcher logs it ("EVENT") and as its box says it.
QString ClientRefusedLogLine();
QString ClientRefusedText();

#pragma once
// The client program of the installation, as the launcher stops and starts it.

#include <QString>
#include <QStringList>

#include "uCommon.h"

// <install>/nemrix
QString ClientProgramPath(const QString& InstallFolder);

// Ends the client (polite request, then by force after timeoutMs).
TTerminateResult StopClient(const QString& InstallFolder, int timeoutMs = 2000);

// Starts the client detached with arguments. Never as root: a launcher running as root starts
// it as the user who asked for root (sudo, pkexec), or not at all. False with error set when
// nothing was started; a missing program file starts nothing.
bool StartClient(const QString& InstallFolder, const QStringList& arguments, QString& error);

#pragma once
// The client program of the installation, as the launcher stops and starts it.

#include <QString>
#include <QStringList>

#include "uCommon_process.h"

// <install>/nemrix
QString ClientProgramPath(const QString& InstallFolder);

// Ends the client (polite request, then by force after timeoutMs).
TTerminateResult StopClient(const QString& InstallFolder, int timeoutMs = 2000);

// Starts the client detached with arguments, as the user: a launcher made root by sudo or pkexec
// (or a set-user-id one) starts it as the user who asked. False with error set when nothing was
// started; a missing program file starts nothing.
bool StartClient(const QString& InstallFolder, const QStringList& arguments, QString& error);

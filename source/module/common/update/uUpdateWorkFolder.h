#pragma once
// The work folder of one update step (the launcher's run, or the client's refresh of the
// launcher): <data>/update/<kind>/<time stamp id>/ below the machine's common data folder where
// this user may write there, else below the user's local data folder. The folders it makes are
// private (0700): the archives in them are checked and then unpacked. A folder of that path that
// is already there is used only when it is no link, belongs to this user or root, and no one
// else may write it.

#include <QString>

// Makes <base>update/ (base: a data folder) private when it is missing; failures are left to
// MakeUpdateWorkFolder to report.
void MakeUpdateFolder(const QString& base);

// The folder, with a closing slash; empty with error set (naming what could not be made or used,
// and why) when neither place can hold it.
QString MakeUpdateWorkFolder(const QString& kind, QString& error);

#pragma once
// The work folder of one update step (the launcher's run, or the client's refresh of the
// launcher): <data>/update/<kind>/<time stamp id>/ below the machine's common data folder where
// this user may write there, else below the user's local data folder. The folders it makes are
// private (0700): the archives in them are checked and then unpacked.

#include <QString>

// The folder, with a closing slash; empty with error set (naming what could not be made) when
// neither place can hold it.
QString MakeUpdateWorkFolder(const QString& kind, QString& error);

#pragma once
// The one-time log-in texts that the service agent hands over in a private file (never on the
// command line): read once and deleted at once.

#include "uLoginForm.h"

#include <QString>

#include <optional>

// The switch value on the log-in command line that names the file in the next line.
inline constexpr char CredentialFileSwitch[] = "/nemrix_credential";

// The texts of the file at path, which is deleted whatever it holds. Only a file the agent handed
// over is taken: in this user's private runtime folder, under the agent's name form, never
// through a link. Nullopt with error set for any other path (the file is then left alone: not
// read, not deleted) or a file that cannot be read.
std::optional<TOneTimeInfo> TakeCredentialFile(const QString& path, QString* error);

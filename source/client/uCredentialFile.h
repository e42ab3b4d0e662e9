#pragma once
// The one-time log-in texts that the service agent hands over in a private file (never on the
// command line): read once and deleted at once.

#include "uLoginForm.h"

#include <QString>

#include <optional>

// The switch value on the log-in command line that names the file in the next line.
inline constexpr char CredentialFileSwitch[] = "/nemrix_credential";

// The texts of the file at path, which is deleted whatever it holds. Nullopt with error set when
// the file is not a private file of this user (it is then left alone) or not readable.
std::optional<TOneTimeInfo> TakeCredentialFile(const QString& path, QString* error);

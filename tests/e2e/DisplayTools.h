#pragma once
// What the whole-program tests do on their private display: run a program there (xdotool to
// drive the windows) and keep a picture of it.

#include "Process.h"

#include <QString>
#include <QStringList>

#include <string>

namespace e2e {

// Starting options for an installed program on the display, found on the PATH.
platform::process::StartOptions OnDisplay(const std::string& display, const QString& program,
                                          const QStringList& arguments);
// Runs xdotool on the display; true on exit code 0, its output in *output where given.
bool XDo(const std::string& display, const QStringList& arguments, std::string* output = nullptr);
// The whole display as build/screenshots/<folder>/<name>.png.
void SaveDisplayPicture(const std::string& display, const QString& folder, const QString& name);

}  // namespace e2e

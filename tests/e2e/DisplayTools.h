#pragma once
// What the whole-program tests do on their private display: run a program there (xdotool to
// drive the windows) and keep a picture of it.

#include "Process.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <string>

#include <sys/types.h>

namespace e2e {

// Starting options for an installed program on the display, found on the PATH.
platform::process::StartOptions OnDisplay(const std::string& display, const QString& program,
                                          const QStringList& arguments);
// Runs xdotool on the display; true on exit code 0, its output in *output where given.
bool XDo(const std::string& display, const QStringList& arguments, std::string* output = nullptr);
// The whole display as build/screenshots/<folder>/<name>.png.
void SaveDisplayPicture(const std::string& display, const QString& folder, const QString& name);

// The mapped windows of a process.
QStringList VisibleWindowsOf(const std::string& display, pid_t pid);
// True once the window manager has one of the process's windows active and the X server gives it
// the keyboard: asked again while either is missing (the window may still be coming up, or the
// window manager may have passed the focus on).
bool ActivateWindowOf(const std::string& display, pid_t pid, std::chrono::seconds limit);
// Typed into the log-in view from its id edit: every field replaced by the given text, the
// automatic log-in box ticked where asked, then Enter. False when xdotool failed.
bool TypeLogIn(const std::string& display, const QString& company, const QString& id,
               const QString& password, bool tickAutoLogIn = false);

}  // namespace e2e

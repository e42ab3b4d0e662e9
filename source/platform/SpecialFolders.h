#pragma once
// The user's and the machine's standard folders. Each honours its XDG variable, so tests can
// relocate them; none is created here.

#include <filesystem>
#include <string_view>

namespace platform::folders {

std::filesystem::path home();
std::filesystem::path localAppData();    // $XDG_DATA_HOME, else ~/.local/share
std::filesystem::path roamingAppData();  // $XDG_CONFIG_HOME, else ~/.config
std::filesystem::path documents();       // XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents
std::filesystem::path desktop();         // XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop
std::filesystem::path commonAppData();   // $NEMRIX_COMMON_APPDATA, else /var/lib
std::filesystem::path temp();            // $TMPDIR, else /tmp
// The user's private runtime folder for locks and sockets: $XDG_RUNTIME_DIR/nemrix, else
// /tmp/nemrix-<uid>; created with mode 0700 and refused (throws std::runtime_error) when it
// is a link, belongs to another user or is open to others.
std::filesystem::path privateRuntime();
// The file fileName in privateRuntime(); throws std::runtime_error when fileName is not a plain
// file name (empty, "." or "..", or holding "/" or NUL) or when the folder is refused.
std::filesystem::path privateRuntimeFile(std::string_view fileName);

}  // namespace platform::folders

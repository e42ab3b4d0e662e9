#pragma once
// The user's and the machine's standard folders. Each honours its XDG variable, so tests can
// relocate them; none is created here.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform::folders {

std::filesystem::path home();
std::filesystem::path localAppData();    // $XDG_DATA_HOME, else ~/.local/share
std::filesystem::path roamingAppData();  // $XDG_CONFIG_HOME, else ~/.config
std::filesystem::path documents();       // XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents
std::filesystem::path desktop();         // XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop
std::filesystem::path commonAppData();   // $NEMRIX_COMMON_APPDATA, else /var/lib
std::filesystem::path temp();            // $TMPDIR, else /tmp
// The user's private runtime folder for locks and sockets: $XDG_RUNTIME_DIR/nemrix, created
// with mode 0700 and refused (throws std::runtime_error) when it is a link, belongs to another
// user or is open to others. Without $XDG_RUNTIME_DIR: the first of /tmp/nemrix-<uid> and
// /tmp/nemrix-<uid>-1 to -64 that is the user's own and private, else the first that can be made
// so (another user's folder of the name is passed over): every start takes the same one.
// <temp>/nemrix-<uid>, then nemrix-<uid>-1 ... -64: the names a user's private folder below temp
// may have where another user took the first one. Whoever looks for it walks this same list.
std::vector<std::filesystem::path> privateTempFolderNames(const std::filesystem::path& temp,
                                                          unsigned uid);
std::filesystem::path privateRuntime();
// Why privateRuntime() passed over /tmp/nemrix-<uid> and what it took instead (or why it fails);
// empty when it took its usual folder.
std::string privateRuntimeNote();
// The file fileName in privateRuntime(); throws std::runtime_error when fileName is not a plain
// file name (empty, "." or "..", or holding "/" or NUL) or when the folder is refused.
std::filesystem::path privateRuntimeFile(std::string_view fileName);

}  // namespace platform::folders

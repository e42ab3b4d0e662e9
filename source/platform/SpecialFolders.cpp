/*
 * Works out folder paths from environment variables, the user-dirs.dirs file and the password
 * database, falling back to fixed defaults. Most functions only compute a path; the private
 * runtime folder is also created and checked for type, owner and mode before its path is handed
 * out. The configuration folder is found first when a documents or desktop path is wanted, since
 * user-dirs.dirs lies in it. No result is cached, so each call sees the environment and the disk
 * as they are then.
 */
#include "SpecialFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::folders {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so an empty HOME leads to the password entry
    // instead of an empty path.
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

// XDG base variables only count when absolute; a relative value is ignored as the XDG rules say.
std::optional<fs::path> absoluteEnvironment(const char* name) {
    auto value = environment(name);
    if (!value || !fs::path(*value).is_absolute()) {
        return std::nullopt;
    }
    return fs::path(*value);
}

// The value of `variable` in user-dirs.dirs: a line `NAME="$HOME/sub"` or `NAME="/abs"`,
// written with shell quoting (backslash escapes inside the double quotes).
std::optional<fs::path> userDir(std::string_view variable) {
    std::ifstream file(roamingAppData() / "user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, variable.size(), variable) != 0) {
            continue;
        }
        std::string_view rest = std::string_view(line).substr(start + variable.size());
        // The name must be followed directly by an equals sign and a quote. This also turns away
        // longer names that merely begin with the wanted one, and three characters are the least
        // that can hold the closing quote too.
        if (rest.size() < 3 || rest.substr(0, 2) != "=\"") {
            continue;
        }
        std::string value;
        bool closed = false;
        for (std::size_t i = 2; i < rest.size(); ++i) {
            // A backslash adds the next character as it is, so an escaped quote becomes part of
            // the value and does not end it.
            if (rest[i] == '\\' && i + 1 < rest.size()) {
                value += rest[++i];
            } else if (rest[i] == '"') {
                closed = true;
                break;
            } else {
                value += rest[i];
            }
        }
        if (!closed) {
            continue;
        }
        constexpr std::string_view homePrefix = "$HOME";
        if (value.starts_with(homePrefix)) {
            const std::string tail = value.substr(homePrefix.size());
            if (tail.empty()) {
                return home();
            }
            // The slash is cut off because joining an absolute path would replace the home folder:
            // $HOME/Docs leaves the tail /Docs, and home() / "Docs" is what is wanted. A value
            // such as $HOMEother has a tail without a slash and is skipped.
            if (tail.front() == '/') {
                return home() / tail.substr(1);
            }
            continue;
        }
        if (fs::path(value).is_absolute()) {
            return fs::path(value);
        }
    }
    return std::nullopt;
}

std::runtime_error runtimeFolderError(const fs::path& folder, std::string_view problem) {
    return std::runtime_error("private runtime folder " + folder.string() + ": " +
                              std::string(problem));
}

void checkPrivate(const fs::path& folder) {
    struct stat info {};
    // lstat looks at the name itself, where stat would follow a link and report on its target, and
    // the link test below could never succeed.
    if (::lstat(folder.c_str(), &info) != 0) {
        throw runtimeFolderError(folder, std::strerror(errno));
    }
    if (S_ISLNK(info.st_mode)) {
        throw runtimeFolderError(folder, "is a symbolic link");
    }
    if (!S_ISDIR(info.st_mode)) {
        throw runtimeFolderError(folder, "is not a folder");
    }
    if (info.st_uid != ::geteuid()) {
        throw runtimeFolderError(folder, "belongs to another user");
    }
    // No permission bit for group or others may be set: 0700 passes, while 0750 leaves 0050 and is
    // refused.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw runtimeFolderError(folder, "is open to other users");
    }
}

}  // namespace

fs::path home() {
    if (auto value = environment("HOME")) {
        return fs::path(*value);
    }
    // The password entry lives in storage owned by the C library, so its folder is copied into a
    // path at once.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir) {
        return fs::path(entry->pw_dir);
    }
    return fs::path("/");
}

fs::path localAppData() {
    return absoluteEnvironment("XDG_DATA_HOME").value_or(home() / ".local" / "share");
}

fs::path roamingAppData() {
    return absoluteEnvironment("XDG_CONFIG_HOME").value_or(home() / ".config");
}

fs::path documents() {
    return userDir("XDG_DOCUMENTS_DIR").value_or(home() / "Documents");
}

fs::path desktop() {
    return userDir("XDG_DESKTOP_DIR").value_or(home() / "Desktop");
}

fs::path commonAppData() {
    return fs::path(environment("NEMRIX_COMMON_APPDATA").value_or("/var/lib"));
}

fs::path temp() {
    return fs::path(environment("TMPDIR").value_or("/tmp"));
}

namespace {

bool isPrivate(const fs::path& folder) {
    try {
        checkPrivate(folder);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// Without $XDG_RUNTIME_DIR: /tmp/nemrix-<uid>, or, where another user (or anything but the user's
// private folder) holds that name, one of /tmp/nemrix-<uid>-1, -2, ... Every start walks the same
// order and takes the first folder that is already the user's own and private, else the first it
// can make so: a second start finds the first one's folder. note says why the first name was
// passed over.
fs::path tempRuntime(std::string* note) {
    const std::vector<fs::path> candidates = privateTempFolderNames("/tmp", ::geteuid());
    const fs::path& usual = candidates.front();
    const auto chosen = [&](const fs::path& folder) {
        // The usual name is checked once more only to obtain the text of its refusal, which
        // isPrivate has swallowed.
        if (note != nullptr && folder != usual) {
            try {
                checkPrivate(usual);
            } catch (const std::runtime_error& error) {
                *note = std::string(error.what()) + "; using " + folder.string();
            }
        }
        return folder;
    };
    // This pass must finish before anything is created. If the user already has the folder ending
    // in -2 and the name ending in -1 has become free since, creating in the same pass would take
    // -1 and part this start from the earlier ones.
    for (const fs::path& folder : candidates) {
        if (isPrivate(folder)) {
            return chosen(folder);
        }
    }
    for (const fs::path& folder : candidates) {
        // mkdir fails on a name that exists in whatever form, so a folder refused above is not
        // taken over; the check afterwards covers the new folder as well.
        if (::mkdir(folder.c_str(), S_IRWXU) == 0 && isPrivate(folder)) {
            return chosen(folder);
        }
    }
    throw runtimeFolderError(usual, "neither it nor any of its " +
                                        std::to_string(candidates.size() - 1) +
                                        " fallbacks is or can be made the user's private folder");
}

fs::path privateRuntimeChoice(std::string* note) {
    const auto runtimeBase = absoluteEnvironment("XDG_RUNTIME_DIR");
    if (!runtimeBase) {
        return tempRuntime(note);
    }
    const fs::path folder = *runtimeBase / "nemrix";
    // An existing name is no error here, since a former start normally left the folder behind;
    // checkPrivate decides whether it may be used.
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
        throw runtimeFolderError(folder, std::string("cannot be created: ") + std::strerror(errno));
    }
    checkPrivate(folder);
    return folder;
}

}  // namespace

std::vector<fs::path> privateTempFolderNames(const fs::path& temp, unsigned uid) {
    constexpr int Fallbacks = 64;
    const fs::path usual = temp / ("nemrix-" + std::to_string(uid));
    std::vector<fs::path> names{usual};
    for (int n = 1; n <= Fallbacks; ++n) {
        names.push_back(usual.string() + "-" + std::to_string(n));
    }
    return names;
}

fs::path privateRuntime() {
    return privateRuntimeChoice(nullptr);
}

std::string privateRuntimeNote() {
    std::string note;
    try {
        // Runs the same choice as privateRuntime, so asking for the note can create the folder
        // too; only the returned path is dropped.
        privateRuntimeChoice(&note);
    } catch (const std::runtime_error& error) {
        note = error.what();
    }
    return note;
}

fs::path privateRuntimeFile(std::string_view fileName) {
    // The explicit length of 2 keeps the NUL in the set of forbidden characters; without it the
    // view would end before the NUL and look for the slash alone.
    const bool plain = !fileName.empty() && fileName != "." && fileName != ".." &&
                       fileName.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
    if (!plain) {
        throw std::runtime_error("\"" + std::string(fileName) +
                                 "\" is not a plain file name for the private runtime folder");
    }
    return privateRuntime() / fileName;
}

}  // namespace platform::folders

/*
 * Builds a fresh folder tree, points HOME and the XDG variables at it, and undoes both in the
 * destructor. Changes go through set() and unset(), which first save the old value, so the saved
 * list works as an undo log. The environment belongs to the whole process: instances must nest,
 * and no other thread may read it during a change.
 */
#pragma once
// A temporary home with its own XDG folders and private runtime folder for one test; the
// environment it replaced comes back at the end.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

class TempUserFolders {
public:
    TempUserFolders() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nemrix-test-XXXXXX");
        // mkdtemp replaces the X characters in place, so the string holds the real folder name
        // afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder from " + pattern);
        }
        root_ = pattern;
        for (const char* folder : {"home", "config", "data"}) {
            std::filesystem::create_directory(root_ / folder);
        }
        ::mkdir((root_ / "run").c_str(), S_IRWXU);
        set("HOME", root_ / "home");
        set("XDG_CONFIG_HOME", root_ / "config");
        set("XDG_DATA_HOME", root_ / "data");
        set("XDG_RUNTIME_DIR", root_ / "run");
    }
    ~TempUserFolders() {
        // Newest first, because a variable may be saved more than once: if a test sets HOME again,
        // the value from before the constructor is restored last and stays.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
        // The error code keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // A copy would restore the environment and remove the folder a second time.
    TempUserFolders(const TempUserFolders&) = delete;
    TempUserFolders& operator=(const TempUserFolders&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path config() const { return root_ / "config"; }
    // Where privateRuntime() puts its folder.
    std::filesystem::path runtime() const { return root_ / "run" / "nemrix"; }

    // Sets a variable for the rest of the test.
    void set(const std::string& name, const std::string& value) {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        remember(name);
        ::unsetenv(name.c_str());
    }

private:
    void remember(const std::string& name) {
        const char* old = std::getenv(name.c_str());
        // The text is copied because a later setenv may invalidate the pointer. An empty optional
        // means the variable was not set, which differs from set but empty.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }

    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

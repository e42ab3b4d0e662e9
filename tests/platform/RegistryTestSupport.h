/*
 * Creates a uniquely named folder and points NEMRIX_HKCU_PATH and NEMRIX_HKLM_PATH at database
 * paths below it; the destructor unsets both and deletes the folder. The variables belong to the
 * whole process, so two live instances would overwrite each other's paths.
 */
#pragma once
// Test support: both registry roots relocated into a fresh temporary folder for one test.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

class TempHives {
public:
    TempHives() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nemrix-hive-XXXXXX");
        // mkdtemp replaces the trailing X letters in place, so pattern holds the real folder name
        // afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("creating a temporary folder from " + pattern);
        }
        folder_ = pattern;
        ::setenv("NEMRIX_HKCU_PATH", currentUser().c_str(), 1);
        ::setenv("NEMRIX_HKLM_PATH", localMachine().c_str(), 1);
    }
    ~TempHives() {
        ::unsetenv("NEMRIX_HKCU_PATH");
        ::unsetenv("NEMRIX_HKLM_PATH");
        std::error_code ignored;
        // The error_code overload keeps a failed deletion from throwing out of the destructor.
        std::filesystem::remove_all(folder_, ignored);
    }
    TempHives(const TempHives&) = delete;
    TempHives& operator=(const TempHives&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path currentUser() const { return folder_ / "user" / "HKCU.db"; }
    std::filesystem::path localMachine() const { return folder_ / "machine" / "HKLM.db"; }

private:
    std::filesystem::path folder_;
};

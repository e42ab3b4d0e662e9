#pragma once
// The version of a program file: our own binaries carry it in an ELF note written by the build
// (see cmake/VersionNote.cmake); a Windows file's version resource is read as well.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

struct FileVersion {
    std::uint16_t major = 0, minor = 0, release = 0, build = 0;
    // "1.2.3" or, with the build number, "1.2.3.4".
    std::string text(bool withBuild) const;
};

std::optional<FileVersion> readFileVersion(const std::filesystem::path& file);

}  // namespace platform

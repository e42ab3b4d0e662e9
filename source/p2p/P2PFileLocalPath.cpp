#include "P2PFileLocalPath.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

std::vector<std::string> SplitComponents(std::string_view text) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text) {
        if (IsSeparator(c)) {
            parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(std::move(part));
    return parts;
}

// NUL would cut the path short in every file-system call, and the other control characters
// have no place in a file name either.
bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool IsDotOrEmpty(const std::string& part) {
    return part.empty() || part == "." || part == "..";
}

// "C:" and the like, as a Windows peer writes a drive.
bool IsDrive(const std::string& part) {
    return part.find(':') != std::string::npos;
}

// The parts of dirpath that name folders: no drive, no empty, "." or ".." part.
std::vector<std::string> KeptComponents(std::string_view dirpath) {
    std::vector<std::string> kept;
    for (std::string& part : SplitComponents(dirpath)) {
        if (!IsDotOrEmpty(part) && !IsDrive(part)) {
            kept.push_back(std::move(part));
        }
    }
    return kept;
}

bool StaysInside(const fs::path& base, const fs::path& path) {
    std::error_code error;
    const fs::path realBase = fs::weakly_canonical(base, error);
    const fs::path realPath = fs::weakly_canonical(path, error);
    if (error) {
        return false;
    }
    const auto [baseEnd, pathAt] =
        std::mismatch(realBase.begin(), realBase.end(), realPath.begin(), realPath.end());
    return baseEnd == realBase.end();
}

}  // namespace

std::optional<TP2PFileLocalPath> P2PFileLocalPathFor(const fs::path& targetFolder,
                                                     const std::string& dirpath,
                                                     const std::string& name) {
    if (HasControlCharacter(dirpath) || HasControlCharacter(name)) {
        return std::nullopt;
    }
    const std::string fileName = P2PFileNamePart(name);
    if (IsDotOrEmpty(fileName)) {
        return std::nullopt;
    }
    fs::path folder = targetFolder;
    for (const std::string& part : KeptComponents(dirpath)) {
        folder /= part;
    }
    TP2PFileLocalPath local{folder, folder / fileName};
    if (!StaysInside(targetFolder, local.File)) {
        return std::nullopt;
    }
    return local;
}

std::string P2PFileTopFolder(const std::string& dirpath) {
    const std::vector<std::string> kept = KeptComponents(dirpath);
    return kept.empty() ? std::string() : kept.front();
}

std::string P2PFileNamePart(const std::string& name) {
    const auto cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

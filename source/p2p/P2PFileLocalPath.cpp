#include "P2PFileLocalPath.h"

#include <algorithm>
#include <cctype>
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

// "C:" at the start, as a Windows peer writes a drive (also before a drive-relative name). A
// colon anywhere else is part of the name.
std::string_view WithoutDrive(std::string_view text) {
    const bool drive =
        text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
    return drive ? text.substr(2) : text;
}

// The parts of dirpath that name folders: no drive or root prefix, no empty, "." or ".." part.
std::vector<std::string> KeptComponents(std::string_view dirpath) {
    std::vector<std::string> kept;
    for (std::string& part : SplitComponents(WithoutDrive(dirpath))) {
        if (!IsDotOrEmpty(part)) {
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
    const std::string_view path = WithoutDrive(name);
    const auto cut = path.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

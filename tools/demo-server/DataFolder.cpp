/*
 * Turns a path from a request into a file below a base folder, reads that file whole and picks its
 * content type. resolveBelow first refuses by the text alone, then resolves links and compares the
 * result with the resolved base. It needs the base to exist but not the file; readDataFile makes
 * that check, and the one for size.
 */
#include "DataFolder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace demoserver {

std::optional<std::filesystem::path> resolveBelow(const std::filesystem::path& base,
                                                  std::string_view relative) {
    if (relative.empty() || relative.find('\0') != std::string_view::npos ||
        relative.find('\\') != std::string_view::npos || relative.front() == '/') {
        return std::nullopt;
    }
    const std::filesystem::path path(relative);
    if (path.has_root_name() ||
        std::any_of(path.begin(), path.end(), [](const auto& part) { return part == ".."; })) {
        return std::nullopt;
    }
    std::error_code error;
    const auto root = std::filesystem::canonical(base, error);
    if (error) {
        return std::nullopt;
    }
    const auto resolved = std::filesystem::weakly_canonical(root / path, error);
    if (error) {
        return std::nullopt;
    }
    // Compared part by part, not as text: with root /srv/web, the path /srv/website/a differs at
    // root's last part and is refused, though its text begins the same.
    const auto [rootEnd, resolvedAt] =
        std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    if (rootEnd != root.end()) {
        return std::nullopt;
    }
    return resolved;
}

std::optional<std::string> readDataFile(const std::filesystem::path& file, std::size_t limit) {
    std::error_code error;
    // A file of exactly limit bytes is still read.
    if (!std::filesystem::is_regular_file(file, error) ||
        std::filesystem::file_size(file, error) > limit || error) {
        return std::nullopt;
    }
    std::ifstream input(file, std::ios::binary);
    if (!input) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

std::string contentTypeOf(const std::filesystem::path& file) {
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=UTF-8"},
        {".js", "text/javascript; charset=UTF-8"},
        {".css", "text/css; charset=UTF-8"},
        {".json", "application/json; charset=UTF-8"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=UTF-8"},
        {".zip", "application/zip"},
    };
    // The match is case-sensitive and takes the last extension: a.min.js counts as .js, while A.JS
    // falls to application/octet-stream.
    const auto found = types.find(file.extension().string());
    return found == types.end() ? "application/octet-stream" : found->second;
}

}  // namespace demoserver

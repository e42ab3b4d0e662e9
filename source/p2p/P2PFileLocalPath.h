#pragma once
// Where an offered entry lives below the receiving job's target folder. Entry folders and names
// come from the peer: one routine cleans them, for the resume probe and for the write alike.

#include <filesystem>
#include <optional>
#include <string>

struct TP2PFileLocalPath {
    std::filesystem::path Folder;  // the target folder joined with the cleaned dirpath
    std::filesystem::path File;    // Folder joined with the cleaned name
};

// std::nullopt when the name is empty, "." or "..", when either holds a control character
// (NUL included), or when the result would leave the target
// folder (through a link already on disk). Drive and root prefixes and empty, "." and ".." parts
// of dirpath are dropped; "\" and "/" both separate.
std::optional<TP2PFileLocalPath> P2PFileLocalPathFor(const std::filesystem::path& targetFolder,
                                                     const std::string& dirpath,
                                                     const std::string& name);

// The first folder of dirpath that P2PFileLocalPathFor keeps, "" for an entry at the top.
std::string P2PFileTopFolder(const std::string& dirpath);
// The name P2PFileLocalPathFor writes an entry under: the part after the last separator.
std::string P2PFileNamePart(const std::string& name);

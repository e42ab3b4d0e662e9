#pragma once
// The service-information file the client reads before every log-in: built from the template
// in the data folder, its addresses pointing back at this server.

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace demoserver {

struct Maintenance {
    bool closed = false;
    std::string comment;  // empty: the client shows its own fixed text
};

// What the service information says beyond its template.
struct Announcement {
    Maintenance maintenance;
    // A build newer than the template's: its update counts ("CurrentCount", "MustCount") one
    // higher, so an installation that recorded the template's counts decides a part update.
    bool newerBuild = false;
};

// serverRoot: "http://127.0.0.1:<port>", put in place of every "{SERVER}" in the template's texts.
// The update folder's manifest, when there is one, goes in as the embedded manifest.
// Throws std::runtime_error naming the file when the template is missing or no JSON object, or
// when a newer build is announced and its counts are no whole numbers.
nlohmann::ordered_json serviceInformation(
    const std::filesystem::path& dataFolder, const std::string& serverRoot,
    const Announcement& announcement, const std::optional<nlohmann::ordered_json>& updateManifest);

}  // namespace demoserver

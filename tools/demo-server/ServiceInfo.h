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

// serverRoot: "http://127.0.0.1:<port>", put in place of every "{SERVER}" in the template's texts.
// The update folder's manifest, when there is one, goes in as the embedded manifest.
// Throws std::runtime_error naming the file when the template is missing or no JSON object.
nlohmann::ordered_json serviceInformation(
    const std::filesystem::path& dataFolder, const std::string& serverRoot,
    const Maintenance& maintenance, const std::optional<nlohmann::ordered_json>& updateManifest);

}  // namespace demoserver

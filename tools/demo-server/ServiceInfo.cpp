/*
 * Builds the service information from its template: the server's address is filled in, then
 * maintenance, a newer build and the update manifest are laid over it as the caller asks. Each
 * call works on a freshly parsed object, so raised counts do not add up from one call to the next.
 */
#include "ServiceInfo.h"

#include <cstdint>
#include <stdexcept>

#include "DataFolder.h"

namespace demoserver {
namespace {

const std::string serverMark = "{SERVER}";

// Walks through nested objects and arrays and changes texts only, not member names. The search
// goes on behind the inserted address, so it ends even if that held the mark itself.
void pointAt(nlohmann::ordered_json& value, const std::string& serverRoot) {
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        for (auto at = text.find(serverMark); at != std::string::npos;
             at = text.find(serverMark, at + serverRoot.size())) {
            text.replace(at, serverMark.size(), serverRoot);
        }
        value = text;
    } else if (value.is_structured()) {
        for (auto& member : value) {
            pointAt(member, serverRoot);
        }
    }
}

nlohmann::ordered_json readJsonObject(const std::filesystem::path& file) {
    const auto text = readDataFile(file);
    if (!text) {
        throw std::runtime_error("cannot read " + file.string());
    }
    auto json = nlohmann::ordered_json::parse(*text, nullptr, false);
    if (!json.is_object()) {
        throw std::runtime_error("not a JSON object: " + file.string());
    }
    return json;
}

// A count of 7 becomes 8; a missing one, 7.5 or the text "7" throws.
void raiseCount(nlohmann::ordered_json& update, const char* name) {
    const auto count = update.find(name);
    if (count == update.end() || !count->is_number_integer()) {
        throw std::runtime_error(std::string("the template's Update.") + name +
                                 " is not a whole number");
    }
    *count = count->get<std::int64_t>() + 1;
}

}  // namespace

nlohmann::ordered_json serviceInformation(
    const std::filesystem::path& dataFolder, const std::string& serverRoot,
    const Announcement& announcement, const std::optional<nlohmann::ordered_json>& updateManifest) {
    auto info = readJsonObject(dataFolder / "service.json");
    // Done before the comment and manifest go in, so a mark inside those stays as it is.
    pointAt(info, serverRoot);
    if (announcement.maintenance.closed) {
        info["Service"]["State"] = "N";
        info["Service"]["Comments"] = announcement.maintenance.comment;
    }
    if (announcement.newerBuild) {
        // A template without "Update" gets a null member here, in which raiseCount() finds no
        // count and throws.
        auto& update = info["Update"];
        raiseCount(update, "CurrentCount");
        raiseCount(update, "MustCount");
    }
    if (updateManifest) {
        info["UpdateFromMain"] = *updateManifest;
    }
    return info;
}

}  // namespace demoserver

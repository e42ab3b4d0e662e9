#include "info.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "common_func_json.h"

namespace agentinfo {
namespace {

using Json = nlohmann::ordered_json;
using Reader = std::function<std::optional<std::string>(const Json&)>;

struct Field {
    std::string name;
    Reader read;
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string kindError(const Json& value, const std::string& field, const char* wanted) {
    return "cannot read " + std::string(value.type_name()) + " into field " + field + " of type " +
           wanted;
}

Field text(std::string type, std::string name, std::string& target) {
    const std::string described = type + "." + name;
    return {name, [&target, described](const Json& value) -> std::optional<std::string> {
                if (value.is_string()) {
                    target = value.get<std::string>();
                } else if (!value.is_null()) {
                    return kindError(value, described, "string");
                }
                return std::nullopt;
            }};
}

Field integer(std::string type, std::string name, std::int64_t& target) {
    const std::string described = type + "." + name;
    return {name, [&target, described](const Json& value) -> std::optional<std::string> {
                if (value.is_number_integer()) {
                    target = value.get<std::int64_t>();
                } else if (!value.is_null()) {
                    return kindError(value, described, "int");
                }
                return std::nullopt;
            }};
}

Field object(std::string type, std::string name, nlohmann::json& target) {
    const std::string described = type + "." + name;
    return {name, [&target, described](const Json& value) -> std::optional<std::string> {
                if (value.is_object()) {
                    target = nlohmann::json::parse(value.dump());
                } else if (value.is_null()) {
                    target = nullptr;
                } else {
                    return kindError(value, described, "object");
                }
                return std::nullopt;
            }};
}

std::optional<std::string> readFields(const Json& document, const std::string& type,
                                      const std::vector<Field>& fields) {
    if (document.is_null()) {
        return std::nullopt;
    }
    if (!document.is_object()) {
        return kindError(document, type, "object");
    }
    // In document order, so that of two keys naming one field the later wins.
    for (const auto& member : document.items()) {
        const std::string& key = member.key();
        const auto field = std::find_if(fields.begin(), fields.end(), [&key](const Field& f) {
            return sameIgnoringCase(f.name, key);
        });
        if (field == fields.end()) {
            continue;
        }
        if (auto error = field->read(member.value())) {
            return error;
        }
    }
    return std::nullopt;
}

Field nested(std::string type, std::string name, AgentInfo& target) {
    const std::string described = type + "." + name;
    return {name, [&target, described](const Json& value) -> std::optional<std::string> {
                return readFields(value, described,
                                  {integer(described, "Port", target.Port),
                                   integer(described, "RateLimitPerSec", target.RateLimitPerSec),
                                   integer(described, "ExpireSec", target.ExpireSec),
                                   text(described, "AppInstallSite", target.AppInstallSite),
                                   text(described, "AppInstallURL", target.AppInstallURL)});
            }};
}

std::optional<std::string> readDocument(std::string_view text, const std::string& type,
                                        const std::vector<Field>& fields) {
    if (!nemrixlib::CommonFuncJsonDepthWithin(text)) {
        return "JSON nests deeper than " + std::to_string(nemrixlib::kCommonFuncJsonMaxDepth) +
               " levels";
    }
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::exception& error) {
        return std::string(error.what());
    }
    return readFields(document, type, fields);
}

std::string dumpCompact(const Json& document) {
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dumpIndented(const nlohmann::json& document) {
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::optional<std::string> readJson(std::string_view text, CallerParam& target) {
    const std::string type = "CallerParam";
    return readDocument(
        text, type,
        {agentinfo::text(type, "AppID", target.AppID), agentinfo::text(type, "Token", target.Token),
         agentinfo::text(type, "Info", target.Info)});
}

std::optional<std::string> readJson(std::string_view text, AgentReturnInfo& target) {
    const std::string type = "AgentReturnInfo";
    return readDocument(
        text, type,
        {agentinfo::text(type, "Error", target.Error), object(type, "Result", target.Result),
         nested(type, "Agent", target.Agent), agentinfo::text(type, "AppID", target.AppID),
         agentinfo::text(type, "Token", target.Token), agentinfo::text(type, "Info", target.Info)});
}

std::optional<std::string> readJson(std::string_view text, XDataInfo& target) {
    const std::string type = "XDataInfo";
    return readDocument(text, type, {agentinfo::text(type, "Origin", target.Origin)});
}

std::string writeJson(const AgentParam& value) {
    Json document = Json::object();
    document["AppID"] = value.AppID;
    document["Token"] = value.Token;
    document["Info"] = value.Info;
    document["XData"] = value.XData;
    return dumpCompact(document);
}

std::string writeJson(const XDataInfo& value) {
    Json document = Json::object();
    document["Origin"] = value.Origin;
    return dumpCompact(document);
}

std::string writeJson(const workReturnInfo& value) {
    return dumpIndented({{"Error", value.Error}, {"Result", value.Result}});
}

std::string writeJson(const serverReturnInfo& value) {
    return dumpIndented({{"Error", value.Error}});
}

}  // namespace agentinfo

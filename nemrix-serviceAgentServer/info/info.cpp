/*
 * Converts between JSON text and the structs exchanged with pages and the server. Each readJson
 * lists its fields with pointers to their targets; readDocument checks depth and parses, then
 * readFields matches the keys and a ValueReader stores each value by the type of its target.
 * Nested objects go through readFields again with a longer name, so errors show the full path.
 * Relayed bodies and XData are written compactly in a fixed order, replies indented with sorted
 * keys.
 */
#include "info.h"

#include <algorithm>
#include <initializer_list>
#include <variant>

#include "common_func_json.h"

namespace agentinfo {
namespace {

using Json = nlohmann::ordered_json;
using Outcome = std::optional<std::string>;

// A field of a type being read, and where its value goes. The list is built for every document
// read, so it holds no texts or functions of its own.
struct Field {
    // The view and the pointers must outlive the read; nothing here owns what it refers to.
    std::string_view name;
    // The pointer type held here picks the ValueReader overload, so a new type in this list needs
    // an overload there or std::visit will not compile.
    std::variant<std::string*, std::int64_t*, nlohmann::json*, AgentInfo*> target;
};

// Lets "appid" fill AppID. Sizes are compared first so std::equal can't run past the end of b, and
// the casts matter because std::tolower is undefined for negative char values.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string kindError(const Json& value, std::string_view field, const char* wanted) {
    return "cannot read " + std::string(value.type_name()) + " into field " + std::string(field) +
           " of type " + wanted;
}

// Declared ahead because ValueReader calls it for a nested AgentInfo, while its own body needs
// ValueReader.
Outcome readFields(const Json& document, std::string_view type,
                   std::initializer_list<Field> fields);

// Reads one member's value into its field; type.name describes the field in errors.
struct ValueReader {
    const Json& value;
    std::string_view type;
    std::string_view name;

    std::string described() const { return std::string(type) + "." + std::string(name); }

    Outcome operator()(std::string* target) const {
        // JSON null is accepted and leaves the target as it was, so a default set beforehand
        // survives.
        if (value.is_string()) {
            *target = value.get<std::string>();
        } else if (!value.is_null()) {
            return kindError(value, described(), "string");
        }
        return std::nullopt;
    }

    Outcome operator()(std::int64_t* target) const {
        // A number written as 60.0 is a floating-point value to the library and is refused, while
        // 60 is accepted. Null keeps the old value, as for strings.
        if (value.is_number_integer()) {
            *target = value.get<std::int64_t>();
        } else if (!value.is_null()) {
            return kindError(value, described(), "int");
        }
        return std::nullopt;
    }

    Outcome operator()(nlohmann::json* target) const {
        // The document keeps member order but the target type sorts its keys, so the value is
        // converted by writing it out and parsing it again. Unlike the other overloads, null
        // overwrites the target.
        if (value.is_object()) {
            *target = nlohmann::json::parse(value.dump());
        } else if (value.is_null()) {
            *target = nullptr;
        } else {
            return kindError(value, described(), "object");
        }
        return std::nullopt;
    }

    Outcome operator()(AgentInfo* target) const {
        // The described name becomes the type of the nested read. A text in Port then gives
        // "cannot read string into field AgentReturnInfo.Agent.Port of type int".
        return readFields(value, described(),
                          {{"Port", &target->Port},
                           {"RateLimitPerSec", &target->RateLimitPerSec},
                           {"ExpireSec", &target->ExpireSec},
                           {"AppInstallSite", &target->AppInstallSite},
                           {"AppInstallURL", &target->AppInstallURL}});
    }
};

Outcome readFields(const Json& document, std::string_view type,
                   std::initializer_list<Field> fields) {
    // Null counts as a successful read that changes nothing, both for a whole document and for a
    // nested AgentInfo.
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
        // Unknown keys are skipped, so the peer can add members without breaking this reader.
        if (field == fields.end()) {
            continue;
        }
        // The first error stops the read, but fields stored before it keep their new values.
        // Callers should not use the target after a failure.
        if (auto error =
                std::visit(ValueReader{member.value(), type, field->name}, field->target)) {
            return error;
        }
    }
    return std::nullopt;
}

Outcome readDocument(std::string_view text, std::string_view type,
                     std::initializer_list<Field> fields) {
    // Checked before parsing, so an overly nested text is refused before a tree is built or the
    // library's recursive dump can run on it.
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

// Invalid UTF-8 is replaced instead of making dump throw, and other non-ASCII text is written
// unescaped.
std::string dumpCompact(const Json& document) {
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A string as compact JSON. Tokens and cipher texts are printable ASCII without quotes or
// backslashes and stand as they are; any other text goes through the library's escaping.
void appendString(std::string& out, std::string_view text) {
    // Bytes from 0x80 up fail one of the two bounds whether char is signed or unsigned, so UTF-8
    // text takes the library path.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
    });
    if (plain) {
        out += '"';
        out += text;
        out += '"';
    } else {
        out += dumpCompact(Json(std::string(text)));
    }
}

// An object of text members, compact, in the order given.
std::string compactObject(
    std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
    std::string out = "{";
    for (const auto& [name, text] : members) {
        // A size above 1 means a member already follows the opening brace, so a comma is due.
        if (out.size() > 1) {
            out += ',';
        }
        appendString(out, name);
        out += ':';
        appendString(out, text);
    }
    out += '}';
    return out;
}

std::string dumpIndented(const nlohmann::json& document) {
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::optional<std::string> readJson(std::string_view text, CallerParam& target) {
    return readDocument(
        text, "CallerParam",
        {{"AppID", &target.AppID}, {"Token", &target.Token}, {"Info", &target.Info}});
}

std::optional<std::string> readJson(std::string_view text, AgentReturnInfo& target) {
    return readDocument(text, "AgentReturnInfo",
                        {{"Error", &target.Error},
                         {"Result", &target.Result},
                         {"Agent", &target.Agent},
                         {"AppID", &target.AppID},
                         {"Token", &target.Token},
                         {"Info", &target.Info}});
}

std::optional<std::string> readJson(std::string_view text, XDataInfo& target) {
    return readDocument(text, "XDataInfo", {{"Origin", &target.Origin}});
}

// The order matters: understandRelayed accepts AppID, Token, Info, XData and nothing else. A plain
// nlohmann::json object would sort Info before Token.
std::string writeJson(const AgentParam& value) {
    return compactObject({{"AppID", value.AppID},
                          {"Token", value.Token},
                          {"Info", value.Info},
                          {"XData", value.XData}});
}

std::string writeJson(const XDataInfo& value) {
    return compactObject({{"Origin", value.Origin}});
}

// Taken by value so that the texts and the result tree can be moved into the document.
std::string writeJson(workReturnInfo value) {
    nlohmann::json document = nlohmann::json::object();
    document["Error"] = std::move(value.Error);
    document["Result"] = std::move(value.Result);
    return dumpIndented(document);
}

std::string writeJson(const serverReturnInfo& value) {
    return dumpIndented({{"Error", value.Error}});
}

}  // namespace agentinfo

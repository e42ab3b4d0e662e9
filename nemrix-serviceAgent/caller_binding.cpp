/*
 * Picks a reader by the request's media type and copies AppID, Token and Info into the caller's
 * target. JSON goes to agentinfo::readJson, XML to a small scanner for flat documents, and other
 * types are treated as form fields. The XML and form readers write just the fields they find, so
 * values already in target stay for the missing ones.
 */
#include "caller_binding.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace agent {
namespace {

bool hasMediaType(const std::string& contentType, std::string_view mediaType) {
    std::string bare = contentType.substr(0, contentType.find(';'));
    // With nothing but spaces, find_last_not_of gives npos, and npos + 1 wraps to 0, so the text
    // becomes empty.
    bare.erase(bare.find_last_not_of(' ') + 1);
    std::transform(bare.begin(), bare.end(), bare.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return bare == mediaType;
}

std::optional<std::string> decodeXmlText(std::string_view text) {
    static const std::map<std::string, std::string, std::less<>> entities = {
        {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}};
    std::string decoded;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '&') {
            decoded += text[index];
            continue;
        }
        const std::size_t end = text.find(';', index);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        // Just the five named entities are known. A numeric reference such as "&#65;" looks up
        // "#65", finds nothing and fails the whole text.
        const auto entity = entities.find(text.substr(index + 1, end - index - 1));
        if (entity == entities.end()) {
            return std::nullopt;
        }
        decoded += entity->second;
        // The loop's own increment then steps past the semicolon.
        index = end;
    }
    return decoded;
}

// A flat document: one root element whose child elements hold plain text.
std::optional<std::string> bindXml(std::string_view body, agentinfo::CallerParam& target) {
    const std::map<std::string, std::string*> fields = {
        {"AppID", &target.AppID}, {"Token", &target.Token}, {"Info", &target.Info}};
    std::size_t position = body.find('<');
    while (position != std::string_view::npos && position + 1 < body.size() &&
           (body[position + 1] == '?' || body[position + 1] == '!')) {
        position = body.find('<', position + 1);  // declaration or comment before the root
    }
    const std::size_t rootEnd =
        position == std::string_view::npos ? position : body.find('>', position);
    if (rootEnd == std::string_view::npos) {
        return "XML syntax error: no root element";
    }
    position = rootEnd + 1;
    // From here position is between children: each pass takes one child and jumps behind its
    // closing tag. In "<r><Token>a&amp;b</Token></r>" the first pass stores "a&b" in Token and the
    // second meets "</r>" and succeeds.
    while ((position = body.find('<', position)) != std::string_view::npos) {
        if (position + 1 < body.size() && body[position + 1] == '/') {
            return std::nullopt;  // the root closes
        }
        const std::size_t nameEnd = body.find('>', position);
        if (nameEnd == std::string_view::npos) {
            return "XML syntax error: unclosed element";
        }
        // Everything up to ">" counts as the name, and the closing tag must repeat it exactly, so
        // an element with attributes does not pass.
        const std::string name(body.substr(position + 1, nameEnd - position - 1));
        const std::string closing = "</" + name + ">";
        const std::size_t close = body.find(closing, nameEnd);
        if (close == std::string_view::npos) {
            return "XML syntax error: element <" + name + "> is not closed";
        }
        const auto text = decodeXmlText(body.substr(nameEnd + 1, close - nameEnd - 1));
        if (!text) {
            return "XML syntax error: invalid character entity in <" + name + ">";
        }
        // Unknown elements are skipped once they are closed and decoded; a repeated field keeps
        // its last value.
        if (const auto field = fields.find(name); field != fields.end()) {
            *field->second = *text;
        }
        position = close + closing.size();
    }
    return "XML syntax error: unexpected end of document";
}

void bindForm(const WorkRequest& request, agentinfo::CallerParam& target) {
    for (auto [name, field] : {std::pair{"AppID", &target.AppID}, std::pair{"Token", &target.Token},
                               std::pair{"Info", &target.Info}}) {
        if (auto value = request.formField(name)) {
            *field = *value;
        }
    }
}

}  // namespace

std::optional<std::string> bindCallerParam(const WorkRequest& request,
                                           agentinfo::CallerParam& target) {
    // Multipart fields are fetched through formField rather than from body, so an empty body does
    // not end the work for that type.
    if (request.body.empty() && !hasMediaType(request.contentType, "multipart/form-data")) {
        return std::nullopt;
    }
    if (hasMediaType(request.contentType, "application/json")) {
        return agentinfo::readJson(request.body, target);
    }
    if (hasMediaType(request.contentType, "application/xml") ||
        hasMediaType(request.contentType, "text/xml")) {
        return bindXml(request.body, target);
    }
    bindForm(request, target);
    return std::nullopt;
}

}  // namespace agent

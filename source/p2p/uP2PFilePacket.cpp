/*
 * Builds and reads the JSON body of a signalling packet. FBody is the state behind the getters and
 * setters: a new packet starts from a skeleton with empty parts, while a received one holds just
 * what its text contained, so the getters check for missing or mistyped parts. Incoming text
 * passes from Base64 through the code page to UTF-8 and then to the parser; EncodedBody goes the
 * other way.
 */
#include "uP2PFilePacket.h"

#include "Base64.h"
#include "CodePage.h"

#include <limits>
#include <stdexcept>

namespace {

using json = nlohmann::json;

json Skeleton() {
    return json{{"sender", json::object()},
                {"ip", json::object()},
                {"work", json::object()},
                {"file", json::array()}};
}

// Missing, null and non-object input give an empty text. Other values that are not strings come
// back as their JSON text, so 5 gives "5" and true gives "true".
std::string TextOf(const json& object, const char* key) {
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return {};
    }
    return found->is_string() ? found->get<std::string>() : found->dump();
}

// A missing key counts as 0, but one that is present must convert: null, true or 1.5 throws. Text
// goes through std::stoll, so "42" gives 42, while "abc" throws std::invalid_argument, which is
// not a std::runtime_error.
std::int64_t NumberOf(const json& object, const char* key) {
    if (!object.is_object()) {
        return 0;
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        return 0;
    }
    if (found->is_number_integer()) {
        return found->get<std::int64_t>();
    }
    if (found->is_number_unsigned()) {
        return static_cast<std::int64_t>(found->get<std::uint64_t>());
    }
    if (found->is_string()) {
        return std::stoll(found->get<std::string>());
    }
    throw std::runtime_error(std::string("not a number: ") + key);
}

// The wire's names may carry Windows separators; the entry's own name is the last part.
std::string FileNamePart(const std::string& path) {
    // Both separators count: "docs\a/b.txt" gives "b.txt", and a path ending in a separator gives
    // an empty name.
    const auto cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

TP2PFilePacketClass::TP2PFilePacketClass(std::string workId, std::string targetUid,
                                         std::string kind, std::string direction,
                                         std::string status, const std::string& jsonText)
    : WorkId(std::move(workId)),
      TargetUid(std::move(targetUid)),
      Kind(std::move(kind)),
      Direction(std::move(direction)),
      Status(std::move(status)),
      FBody(Skeleton()) {
    if (jsonText.empty()) {
        return;
    }
    json parsed;
    try {
        parsed = json::parse(jsonText);
    } catch (const json::exception& error) {
        // json::exception does not derive from std::runtime_error, so it is rethrown as the one
        // type that callers are promised.
        throw std::runtime_error(error.what());
    }
    if (!parsed.is_object()) {
        throw std::runtime_error("the packet body is not a JSON object");
    }
    // Replaces the skeleton rather than merging with it, so a part missing from the text is
    // missing from FBody as well.
    FBody = std::move(parsed);
}

TP2PFilePacketClass TP2PFilePacketClass::FromPage(std::string workId, std::string targetUid,
                                                  std::string kind, std::string direction,
                                                  std::string status,
                                                  const std::string& base64Body) {
    QByteArray bytes;
    try {
        bytes = Base64Decode(QString::fromStdString(base64Body));
    } catch (const Base64FormatError& error) {
        throw std::runtime_error(error.what());
    }
    // Converted before parsing, because the JSON parser takes UTF-8.
    const std::string text =
        platform::codepage::toUtf8(std::string_view(bytes.constData(), size_t(bytes.size())));
    return TP2PFilePacketClass(std::move(workId), std::move(targetUid), std::move(kind),
                               std::move(direction), std::move(status), text);
}

std::string TP2PFilePacketClass::BodyText() const {
    // Without the replace handler dump throws on invalid UTF-8; with it the bad bytes become
    // U+FFFD.
    return FBody.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string TP2PFilePacketClass::EncodedBody() const {
    const std::string bytes = platform::codepage::fromUtf8(BodyText());
    return Base64Encode(QByteArray(bytes.data(), qsizetype(bytes.size()))).toStdString();
}

TP2PFileDataDetailInfoSender TP2PFilePacketClass::GetSender() const {
    // operator[] on a const json must not be given a missing key, hence the contains test; the
    // null value used instead makes every field empty.
    const json& sender = FBody.contains("sender") ? FBody["sender"] : json();
    return {TextOf(sender, "uid"), TextOf(sender, "nick"), TextOf(sender, "userid"),
            TextOf(sender, "clienttype"), TextOf(sender, "p2pmode")};
}

void TP2PFilePacketClass::SetSender(const TP2PFileDataDetailInfoSender& sender) {
    FBody["sender"] = json{{"uid", sender.uid},
                           {"nick", sender.nick},
                           {"userid", sender.userid},
                           {"clienttype", sender.clienttype},
                           {"p2pmode", sender.p2pmode}};
}

// False leaves index and pos untouched. An empty "work" object, as in the skeleton, gives true
// with 0 and 0.
bool TP2PFilePacketClass::GetWork(std::int64_t& index, std::int64_t& pos) const {
    const auto work = FBody.find("work");
    if (work == FBody.end() || !work->is_object()) {
        return false;
    }
    index = NumberOf(*work, "index");
    pos = NumberOf(*work, "pos");
    return true;
}

// Replaces the whole "work" object, so a key or refusal set earlier is lost; call this before
// SetWorkKey and SetWorkRefusal.
void TP2PFilePacketClass::SetWork(std::int64_t index, std::int64_t pos) {
    FBody["work"] = json{{"index", index}, {"pos", pos}};
}

std::string TP2PFilePacketClass::GetWorkKey() const {
    const auto work = FBody.find("work");
    if (work == FBody.end() || !work->is_object()) {
        return {};
    }
    const auto key = work->find("key");
    return key != work->end() && key->is_string() ? key->get<std::string>() : std::string();
}

void TP2PFilePacketClass::SetWorkKey(const std::string& key) {
    FBody["work"]["key"] = key;
}

// One malformed member voids the whole refusal. A reason of 7 without a limit gives {7, 0}; a
// reason of "7" or -1, or a limit that is not an integer, gives nothing.
std::optional<TP2PFilePacketClass::TRefusal> TP2PFilePacketClass::GetWorkRefusal() const {
    const auto work = FBody.find("work");
    if (work == FBody.end() || !work->is_object()) {
        return std::nullopt;
    }
    const auto reason = work->find("reason");
    const auto limit = work->find("limit");
    if (reason == work->end() || !reason->is_number_integer() ||
        (limit != work->end() && !limit->is_number_integer())) {
        return std::nullopt;
    }
    const auto textId = reason->get<std::int64_t>();
    if (textId < 0 || textId > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return TRefusal{static_cast<int>(textId),
                    limit == work->end() ? 0 : limit->get<std::int64_t>()};
}

void TP2PFilePacketClass::SetWorkRefusal(const TRefusal& refusal) {
    FBody["work"]["reason"] = refusal.TextId;
    FBody["work"]["limit"] = refusal.Limit;
}

void TP2PFilePacketClass::SetFiles(const TP2PFileDataDetailInfoFile& entry) {
    // On a parsed body without "file", operator[] adds it as null, and this turns it into the
    // array that the entry is appended to.
    if (!FBody["file"].is_array()) {
        FBody["file"] = json::array();
    }
    FBody["file"].push_back(json{{"index", entry.Index},
                                 {"dirpath", entry.DirPath},
                                 {"name", FileNamePart(entry.Name)},
                                 {"size", entry.Size},
                                 {"crc", entry.Crc},
                                 {"type", entry.Type}});
}

int TP2PFilePacketClass::GetFileCount() const {
    const auto files = FBody.find("file");
    return files != FBody.end() && files->is_array() ? static_cast<int>(files->size()) : 0;
}

bool TP2PFilePacketClass::GetFile(int index, TP2PFileDataDetailInfoFile& entry) const {
    if (index < 0 || index >= GetFileCount()) {
        return false;
    }
    // GetFileCount has shown that "file" is an array longer than index, which the const operator[]
    // needs.
    const json& item = FBody["file"][static_cast<std::size_t>(index)];
    if (!item.is_object()) {
        return false;
    }
    entry.Index = NumberOf(item, "index");
    entry.DirPath = TextOf(item, "dirpath");
    entry.Name = TextOf(item, "name");
    entry.Size = NumberOf(item, "size");
    entry.Crc = TextOf(item, "crc");
    entry.Type = TextOf(item, "type");
    return true;
}

TP2PFileDataDetailInfoIP TP2PFilePacketClass::GetIP() const {
    TP2PFileDataDetailInfoIP ip;
    const auto found = FBody.find("ip");
    if (found == FBody.end() || !found->is_object()) {
        return ip;
    }
    const auto privates = found->find("private");
    if (privates != found->end() && privates->is_array()) {
        // Stops at the shorter of the two lists: extra addresses are ignored and unfilled places
        // keep their default. A non-string entry becomes an empty text, so later ones keep their
        // positions.
        for (std::size_t i = 0; i < privates->size() && i < ip.Private.size(); ++i) {
            const json& address = (*privates)[i];
            ip.Private[i] = address.is_string() ? address.get<std::string>() : std::string();
        }
    }
    ip.Public = TextOf(*found, "public");
    ip.Port = NumberOf(*found, "port");
    return ip;
}

void TP2PFilePacketClass::SetIP(const TP2PFileDataDetailInfoIP& ip) {
    FBody["ip"] = json{{"private", ip.Private}, {"public", ip.Public}, {"port", ip.Port}};
}

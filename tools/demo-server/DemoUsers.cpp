/*
 * Turns the users' JSON file into a list in memory and answers look-ups and password checks from
 * it. Loading either gives a complete list or throws at the first bad entry, so a caller never
 * works with half a file. The look-ups then hand out pointers into that list, and the password
 * check hashes the sent text behind the user's salt and compares the result with the stored
 * digest.
 */
#include "DemoUsers.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

#include "DataFolder.h"

namespace demoserver {
namespace {

// The buffer fits the longest digest OpenSSL makes, and length tells how much of it md filled. The
// high half of a byte comes first: 0xA3 gives "a3".
std::string hexDigest(const EVP_MD* md, const std::string& bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), out, &length, md, nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[out[i] >> 4];
        hex += digits[out[i] & 15];
    }
    return hex;
}

std::string requiredText(const nlohmann::ordered_json& entry, const char* key,
                         const std::string& where) {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_string() || found->get<std::string>().empty()) {
        throw std::runtime_error(where + ": missing text " + key);
    }
    return found->get<std::string>();
}

nlohmann::ordered_json objectOrEmpty(const nlohmann::ordered_json& entry, const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_object() ? *found : nlohmann::ordered_json::object();
}

}  // namespace

DemoUsers DemoUsers::load(const std::filesystem::path& file) {
    const auto text = readDataFile(file);
    if (!text) {
        throw std::runtime_error("cannot read " + file.string());
    }
    // With exceptions off, a syntax error gives a discarded value, which is not an object, so the
    // next test catches it too.
    const auto json = nlohmann::ordered_json::parse(*text, nullptr, false);
    if (!json.is_object() || !json.contains("Users") || !json["Users"].is_array()) {
        throw std::runtime_error(file.string() + ": no \"Users\" list");
    }
    DemoUsers users;
    if (json.contains("MaxFailCount") && json["MaxFailCount"].is_number_integer()) {
        users.maxFailCount_ = json["MaxFailCount"].get<int>();
    }
    for (const auto& entry : json["Users"]) {
        // The count of users read so far is this entry's index, from 0.
        const std::string where = file.string() + " user " + std::to_string(users.users_.size());
        if (!entry.is_object()) {
            throw std::runtime_error(where + ": not an object");
        }
        // The values must stand in the order of DemoUser's fields.
        users.users_.push_back(
            {requiredText(entry, "CompanyCode", where), requiredText(entry, "UserID", where),
             requiredText(entry, "Salt", where), requiredText(entry, "PasswordDigest", where),
             objectOrEmpty(entry, "USER_INFO"), objectOrEmpty(entry, "PERMISSION")});
    }
    return users;
}

// The pointer leads into users_ and lasts only as long as this object and its list stay unchanged.
const DemoUser* DemoUsers::find(const std::string& companyCode, const std::string& userId) const {
    for (const auto& user : users_) {
        if (user.companyCode == companyCode && user.userId == userId) {
            return &user;
        }
    }
    return nullptr;
}

const DemoUser* DemoUsers::findByFullId(const std::string& fullId) const {
    for (const auto& user : users_) {
        if (user.fullId() == fullId) {
            return &user;
        }
    }
    return nullptr;
}

std::string md5Hex(const std::string& bytes) {
    return hexDigest(EVP_md5(), bytes);
}

std::string sha256Hex(const std::string& bytes) {
    return hexDigest(EVP_sha256(), bytes);
}

bool passwordMatches(const DemoUser& user, const std::string& sentDigest) {
    const std::string digest = sha256Hex(user.salt + sentDigest);
    // The lengths must agree first, because the comparison reads digest.size() bytes from both
    // texts.
    return digest.size() == user.passwordDigest.size() &&
           CRYPTO_memcmp(digest.data(), user.passwordDigest.data(), digest.size()) == 0;
}

}  // namespace demoserver

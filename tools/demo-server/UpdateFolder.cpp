/*
 * Makes an Ed25519 key pair on construction and writes both halves as PEM files, then answers each
 * request from the update folder, keeping no copy of its contents. manifestJson() fills in what
 * the stored manifest lacks, manifest() turns that into text, and signature() signs exactly the
 * string it is given, so the signed string must be the served one, byte for byte. file() returns
 * file contents and alters one byte of the configured archive; the manifest's hashes come from the
 * unaltered files, so a client comparing them sees a mismatch.
 */
#include "UpdateFolder.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <stdexcept>

#include "DataFolder.h"
#include "PrivateFile.h"

namespace demoserver {
namespace {

// The product is computed as an int, where 536,870,912 still fits; 2 GiB written the same way
// would overflow before the conversion to size_t.
constexpr std::size_t maxArchiveBytes = 512 * 1024 * 1024;

std::string sha256Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

std::string base64(const unsigned char* data, std::size_t size) {
    // EVP_EncodeBlock writes 4 characters per started group of 3 bytes plus a NUL, hence the + 1.
    // A 64-byte signature needs 4 * 22 + 1 = 89; the returned count, 88, excludes the NUL, which
    // the resize drops.
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data,
                                        static_cast<int>(size));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

// A new file only (never an existing name or a link), created with its final mode.
void writePem(const std::filesystem::path& file, EVP_PKEY* key, bool privatePart) {
    BIO* bio = BIO_new(BIO_s_mem());
    const int written =
        bio == nullptr ? 0
        : privatePart  ? PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr)
                       : PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    const long size = written == 1 ? BIO_get_mem_data(bio, &data) : 0;
    // Copied before BIO_free, because data points into the BIO's own buffer.
    const std::string pem(data == nullptr ? "" : std::string(data, static_cast<std::size_t>(size)));
    BIO_free(bio);
    if (written != 1) {
        throw std::runtime_error("cannot write the update key to " + file.string());
    }
    platform::files::writeNewFile(file, pem, privatePart ? 0600 : 0644);
}

}  // namespace

// Owns the OpenSSL key. As a member already built, it is destroyed even when the constructor
// throws later on.
struct UpdateFolder::Key {
    EVP_PKEY* key = nullptr;
    ~Key() { EVP_PKEY_free(key); }
};

UpdateFolder::UpdateFolder(std::filesystem::path folder, const std::filesystem::path& keyFolder,
                           std::string brokenArchive)
    : folder_(std::move(folder)),
      publicKeyFile_(keyFolder / "update-public.pem"),
      brokenArchive_(std::move(brokenArchive)),
      key_(std::make_unique<Key>()) {
    // A key of this run only: nothing secret is kept in the repository.
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    // The chain stops at the first step that fails; the context is freed on either outcome, before
    // the throw.
    const bool made = context != nullptr && EVP_PKEY_keygen_init(context) == 1 &&
                      EVP_PKEY_keygen(context, &key_->key) == 1;
    EVP_PKEY_CTX_free(context);
    if (!made) {
        throw std::runtime_error("cannot make the update key");
    }
    std::filesystem::create_directories(keyFolder);
    writePem(keyFolder / "update-key.pem", key_->key, true);
    writePem(publicKeyFile_, key_->key, false);
}

// Defined here because unique_ptr needs the complete Key to delete it.
UpdateFolder::~UpdateFolder() = default;

std::optional<nlohmann::ordered_json> UpdateFolder::manifestJson() const {
    const auto text = readDataFile(folder_ / "update.json");
    if (!text) {
        return std::nullopt;
    }
    // With exceptions turned off, malformed text gives a discarded value, which is not an object,
    // so the one check below catches both bad JSON and another top-level type.
    auto json = nlohmann::ordered_json::parse(*text, nullptr, false);
    if (!json.is_object()) {
        throw std::runtime_error("not a JSON object: " + (folder_ / "update.json").string());
    }
    // A manifest without its own serial is this folder's first; the full archive's hash joins it.
    if (!json.contains("Serial")) {
        json["Serial"] = 1;
    }
    if (!json.contains("FullSha256")) {
        if (const auto full = readDataFile(folder_ / "_full_.zip", maxArchiveBytes)) {
            json["FullSha256"] = sha256Hex(*full);
        }
    }
    auto list = json.find("List");
    if (list != json.end() && list->is_array()) {
        for (auto& entry : *list) {
            // An entry that already has a hash keeps it. contains() must come before operator[],
            // which would add a null ZipName to an entry without one.
            if (!entry.is_object() || entry.contains("Sha256") || !entry.contains("ZipName") ||
                !entry["ZipName"].is_string()) {
                continue;
            }
            const auto archive = resolveBelow(folder_, entry["ZipName"].get<std::string>());
            const auto content = archive ? readDataFile(*archive, maxArchiveBytes) : std::nullopt;
            if (content) {
                entry["Sha256"] = sha256Hex(*content);
            }
        }
    }
    return json;
}

std::optional<std::string> UpdateFolder::manifest() const {
    const auto json = manifestJson();
    return json ? std::optional<std::string>(json->dump(2)) : std::nullopt;
}

std::string UpdateFolder::signature(const std::string& manifest) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char signature[64];
    std::size_t size = sizeof signature;
    // Ed25519 takes no separate digest, hence the null digest type. size goes in as the buffer's
    // room and comes out as the signature's length.
    const bool signed_ = context != nullptr &&
                         EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_->key) == 1 &&
                         EVP_DigestSign(context, signature, &size,
                                        reinterpret_cast<const unsigned char*>(manifest.data()),
                                        manifest.size()) == 1;
    EVP_MD_CTX_free(context);
    if (!signed_) {
        throw std::runtime_error("cannot sign the manifest");
    }
    return base64(signature, size) + "\n";
}

std::optional<std::string> UpdateFolder::file(const std::string& relative) const {
    const auto path = resolveBelow(folder_, relative);
    auto content = path ? readDataFile(*path, maxArchiveBytes) : std::nullopt;
    // The name is compared as text, so another spelling of the same path gets the unaltered file.
    // Empty content has no middle byte to change; with 10 bytes, index 5 is changed, and XOR with
    // a nonzero value is sure to alter it.
    if (content && !content->empty() && relative == brokenArchive_) {
        (*content)[content->size() / 2] ^= 0x55;
    }
    return content;
}

}  // namespace demoserver

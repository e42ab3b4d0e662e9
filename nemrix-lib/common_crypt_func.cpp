#include "common_crypt_func.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace nemrixlib {

std::string CommonCryptFuncShaBytes(int mode, std::string_view text) {
    const EVP_MD* digest = mode == 512 ? EVP_sha512() : mode == 256 ? EVP_sha256() : EVP_sha1();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), out, &length, digest, nullptr) != 1) {
        throw std::runtime_error("digest of " + std::to_string(text.size()) + " bytes failed");
    }
    return std::string(reinterpret_cast<const char*>(out), length);
}

std::string CommonCryptFuncPKCS5Padding(std::string_view bytes, std::size_t blockSize) {
    const std::size_t count = blockSize - bytes.size() % blockSize;
    std::string padded(bytes);
    padded.append(count, static_cast<char>(count));
    return padded;
}

namespace {

using MacContext = std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)>;

// An HMAC context that remembers the key it was last started with: a request checks several
// texts with one key, and restarting with the same key skips deriving its pads again.
struct KeyedMac {
    MacContext context{nullptr, &EVP_MAC_CTX_free};
    std::optional<std::string> key;
};

// One HMAC context per digest and thread, set up once: fetching the algorithms for every call costs
// more than the HMAC of a token.
KeyedMac& hmacFor(const std::string& digestName) {
    thread_local std::map<std::string, KeyedMac> contexts;
    const auto found = contexts.find(digestName);
    if (found != contexts.end()) {
        return found->second;
    }
    static EVP_MAC* const hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (hmac == nullptr) {
        throw std::runtime_error("HMAC is not available");
    }
    KeyedMac mac;
    mac.context.reset(EVP_MAC_CTX_new(hmac));
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(
                               OSSL_MAC_PARAM_DIGEST, const_cast<char*>(digestName.c_str()), 0),
                           OSSL_PARAM_construct_end()};
    if (!mac.context || EVP_MAC_CTX_set_params(mac.context.get(), params) != 1) {
        throw std::invalid_argument("unknown HMAC digest " + digestName);
    }
    return contexts.emplace(digestName, std::move(mac)).first->second;
}

// Starts mac with key; a null key pointer restarts it with the key it already holds.
bool startWith(KeyedMac& mac, std::string_view key) {
    if (mac.key && CommonCryptFuncEqualConstantTime(*mac.key, key)) {
        return EVP_MAC_init(mac.context.get(), nullptr, 0, nullptr) == 1;
    }
    mac.key.reset();
    // An empty key is a valid HMAC key; the pointer must still be non-null to replace the last one.
    static const unsigned char kNoKey = 0;
    const auto* keyBytes =
        key.empty() ? &kNoKey : reinterpret_cast<const unsigned char*>(key.data());
    if (EVP_MAC_init(mac.context.get(), keyBytes, key.size(), nullptr) != 1) {
        return false;
    }
    mac.key = std::string(key);
    return true;
}

}  // namespace

std::string CommonCryptFuncHmac(std::string_view digest, std::string_view key,
                                std::string_view data) {
    const std::string digestName(digest);
    KeyedMac& mac = hmacFor(digestName);
    unsigned char out[EVP_MAX_MD_SIZE];
    std::size_t length = 0;
    if (!startWith(mac, key) ||
        EVP_MAC_update(mac.context.get(), reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) != 1 ||
        EVP_MAC_final(mac.context.get(), out, &length, sizeof out) != 1) {
        throw std::runtime_error("HMAC " + digestName + " failed");
    }
    return std::string(reinterpret_cast<const char*>(out), length);
}

bool CommonCryptFuncEqualConstantTime(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace nemrixlib

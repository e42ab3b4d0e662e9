#include "common_crypt_func.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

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

std::string CommonCryptFuncHmac(std::string_view digest, std::string_view key,
                                std::string_view data) {
    const EVP_MD* md = EVP_get_digestbyname(std::string(digest).c_str());
    if (md == nullptr) {
        throw std::invalid_argument("unknown HMAC digest " + std::string(digest));
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(md, key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(data.data()), data.size(), out,
             &length) == nullptr) {
        throw std::runtime_error("HMAC " + std::string(digest) + " failed");
    }
    return std::string(reinterpret_cast<const char*>(out), length);
}

bool CommonCryptFuncEqualConstantTime(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace nemrixlib

/*
 * Signs and verifies tokens and encrypts texts for the server's side of the exchange. relayKeysFor
 * derives the signing text, cipher key and IV that the other functions take. makeJwt and
 * verifiedClaims share the HMAC and the URL form of Base64, while encryptText and decryptText
 * share one cipher routine and use standard Base64. Verification reports failure as null, whereas
 * bad Base64 or a failed decryption raises std::runtime_error.
 */
#include "RelayCrypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace agentrelay {
namespace {

std::string base64(const std::string& bytes) {
    // Each group of up to 3 bytes becomes 4 characters, and EVP_EncodeBlock adds a terminating NUL
    // that needs the extra byte. One input byte reserves 5 and is resized to 4.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string unbase64(std::string text) {
    std::string bytes(text.size(), '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    // EVP_DecodeBlock returns a negative value for characters outside the alphabet or a length
    // that is not a multiple of 4.
    if (length < 0) {
        throw std::runtime_error("bad base64");
    }
    // EVP_DecodeBlock counts padding as zero bytes in its length. "TQ==" decodes to 3, and taking
    // off the two "=" leaves the 1 real byte.
    const auto padding = static_cast<std::size_t>(std::count(text.begin(), text.end(), '='));
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

std::string base64Url(const std::string& bytes) {
    std::string text = base64(bytes);
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    // JWTs carry no padding: a 32-byte HMAC takes 44 characters in Base64 and 43 here.
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    return text;
}

std::string unbase64Url(std::string text) {
    std::replace(text.begin(), text.end(), '-', '+');
    std::replace(text.begin(), text.end(), '_', '/');
    // Restores the dropped padding: 43 characters get one "=", 44 get none because of the outer
    // modulo.
    text.append((4 - text.size() % 4) % 4, '=');
    return unbase64(text);
}

std::string hmac(const std::string& alg, const std::string& key, const std::string& data) {
    // A name other than HS512 or HS384 falls back to SHA-256.
    const EVP_MD* md = alg == "HS512" ? EVP_sha512() : alg == "HS384" ? EVP_sha384() : EVP_sha256();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(md, key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &length);
    return std::string(reinterpret_cast<char*>(out), length);
}

std::string sha256(const std::string& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), out, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(out), length);
}

std::string runCipher(const RelayKeys& keys, const std::string& input, bool encrypt) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            &EVP_CIPHER_CTX_free);
    // CBC padding adds 1 to 16 bytes, so 32 spare bytes are enough. Encrypting 16 bytes yields 32.
    std::string output(input.size() + 32, '\0');
    int first = 0;
    int last = 0;
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    // OpenSSL gets bare pointers here and reads 32 bytes of key and 16 of IV, so the strings must
    // be that long.
    EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr,
                      reinterpret_cast<const unsigned char*>(keys.cipherKey.data()),
                      reinterpret_cast<const unsigned char*>(keys.iv.data()), encrypt ? 1 : 0);
    // Final writes right after the bytes from Update. When decrypting, it also checks the padding,
    // which is where a wrong key usually shows.
    if (EVP_CipherUpdate(context.get(), out, &first,
                         reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), out + first, &last) != 1) {
        throw std::runtime_error("cipher failed (bad key or padding)");
    }
    output.resize(static_cast<std::size_t>(first + last));
    return output;
}

}  // namespace

RelayKeys relayKeysFor(const std::string& head, const std::string& appId, const std::string& tail,
                       const std::string& nonce) {
    const std::string keyText = head + appId + tail;
    return {keyText, sha256(keyText + nonce), (keyText + nonce).substr(0, 16)};
}

std::string makeJwt(const std::string& key, const nlohmann::json& claims, const std::string& alg) {
    // The signature covers the encoded header and claims joined by a dot, so it must be computed
    // on the very text that is sent.
    const std::string signedPart = base64Url(nlohmann::json{{"alg", alg}, {"typ", "JWT"}}.dump()) +
                                   "." + base64Url(claims.dump());
    return signedPart + "." + base64Url(hmac(alg, key, signedPart));
}

std::string encryptText(const RelayKeys& keys, const std::string& plain) {
    return base64(runCipher(keys, plain, true));
}

std::string decryptText(const RelayKeys& keys, const std::string& text) {
    return runCipher(keys, unbase64(text), false);
}

nlohmann::json verifiedClaims(const std::string& key, const std::string& token) {
    const auto firstDot = token.find('.');
    const auto secondDot = token.find('.', firstDot + 1);
    // With no dot at all, firstDot + 1 wraps to 0 and the second search fails as well, so both
    // tests are safe to make here.
    if (firstDot == std::string::npos || secondDot == std::string::npos) {
        return nullptr;
    }
    const std::string signedPart = token.substr(0, secondDot);
    // The algorithm is fixed and the token's own header is not consulted, so a token can't choose
    // how it is checked.
    const std::string expected = base64Url(hmac("HS256", key, signedPart));
    const std::string given = token.substr(secondDot + 1);
    // CRYPTO_memcmp needs equal lengths, and its running time does not reveal where the signatures
    // first differ.
    if (expected.size() != given.size() ||
        CRYPTO_memcmp(expected.data(), given.data(), given.size()) != 0) {
        return nullptr;
    }
    try {
        // Claims are decoded only once the signature matches. Parsing without exceptions gives a
        // discarded value for bad JSON, which is not an object and so ends as null.
        auto claims = nlohmann::json::parse(
            unbase64Url(token.substr(firstDot + 1, secondDot - firstDot - 1)), nullptr, false);
        return claims.is_object() ? claims : nullptr;
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

}  // namespace agentrelay

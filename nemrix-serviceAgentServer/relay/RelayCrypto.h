#pragma once
// The product server's side of the agent's keys: tokens signed with the key text, texts
// encrypted with a key and vector derived from it and the token's nonce. Written on OpenSSL
// alone, apart from the agent's own routines, so each side checks the other.

#include <string>

#include <nlohmann/json.hpp>

namespace agentrelay {

struct RelayKeys {
    std::string tokenKey;
    std::string cipherKey;
    std::string iv;
};

// head + appId + tail signs; SHA-256 of that + nonce encrypts; its first 16 bytes are the IV.
RelayKeys relayKeysFor(const std::string& head, const std::string& appId, const std::string& tail,
                       const std::string& nonce);

std::string makeJwt(const std::string& key, const nlohmann::json& claims,
                    const std::string& alg = "HS256");
// AES-256-CBC with PKCS#5 padding, standard Base64; decryptText throws on bad input.
std::string encryptText(const RelayKeys& keys, const std::string& plain);
std::string decryptText(const RelayKeys& keys, const std::string& base64);
// The claims of a token after checking its HS256 signature; null when it does not verify.
nlohmann::json verifiedClaims(const std::string& key, const std::string& token);

}  // namespace agentrelay

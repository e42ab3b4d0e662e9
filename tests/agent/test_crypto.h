#pragma once
// Tokens and ciphertexts made for the tests without the agent's own routines: OpenSSL's padded
// cipher and its Base64 encoder, tokens assembled here.

#include <string>

#include <nlohmann/json.hpp>

namespace agenttest {

struct TestKeys {
    std::string tokenKey;
    std::string cipherKey;
    std::string iv;
};

// head + appId + tail signs; SHA-256 of that + nonce encrypts; its first 16 bytes are the IV.
TestKeys testKeysFor(const std::string& head, const std::string& appId, const std::string& tail,
                     const std::string& nonce);

std::string makeJwt(const std::string& key, const nlohmann::json& claims,
                    const std::string& alg = "HS256");
std::string encryptForTest(const TestKeys& keys, const std::string& plain);
std::string decryptForTest(const TestKeys& keys, const std::string& base64);
// The claims of a token after checking its HS256 signature; null when it does not verify.
nlohmann::json verifiedClaims(const std::string& key, const std::string& token);

}  // namespace agenttest

#pragma once
// Tokens and ciphertexts made for the tests without the agent's own routines: the product
// server's side of the keys.

#include "RelayCrypto.h"

namespace agenttest {

using TestKeys = agentrelay::RelayKeys;
using agentrelay::makeJwt;
using agentrelay::verifiedClaims;

inline TestKeys testKeysFor(const std::string& head, const std::string& appId,
                            const std::string& tail, const std::string& nonce) {
    return agentrelay::relayKeysFor(head, appId, tail, nonce);
}
inline std::string encryptForTest(const TestKeys& keys, const std::string& plain) {
    return agentrelay::encryptText(keys, plain);
}
inline std::string decryptForTest(const TestKeys& keys, const std::string& base64) {
    return agentrelay::decryptText(keys, base64);
}

}  // namespace agenttest

#pragma once
// The keys of one work request, built anew from the key text and the token's nonce.

#include <string>
#include <string_view>

#include "agent_settings.h"

namespace agent {

// head + AppID + tail; its bytes verify the caller's token, the request and the answer.
std::string tokenKeyFor(const KeyTexts& keyTexts, std::string_view appId);

struct CipherKeys {
    std::string key;  // SHA-256 of key text + nonce
    std::string iv;   // first 16 bytes of key text + nonce, left-padded with "0" to 16
};

CipherKeys cipherKeysFor(std::string_view tokenKey, std::string_view nonce);

}  // namespace agent

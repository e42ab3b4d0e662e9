/*
 * Joins key text, AppID and nonce into keys, so equal inputs give equal keys.
 */
#include "work_keys.h"

#include "common_crypt_func.h"
#include "common_string_func.h"

namespace agent {

std::string tokenKeyFor(const KeyTexts& keyTexts, std::string_view appId) {
    return keyTexts.head + std::string(appId) + keyTexts.tail;
}

CipherKeys cipherKeysFor(std::string_view tokenKey, std::string_view nonce) {
    // The nonce affects the cipher keys but not the token key, so a token can be verified first.
    const std::string seed = std::string(tokenKey) + std::string(nonce);
    return {nemrixlib::CommonCryptFuncShaBytes(256, seed),
            nemrixlib::CommonStringFuncPadStr(seed, 16, "0", "LEFT").substr(0, 16)};
}

}  // namespace agent

#pragma once
// Digests, HMAC and block padding on byte strings.

#include <cstddef>
#include <string>
#include <string_view>

namespace nemrixlib {

// mode 512: SHA-512, 256: SHA-256, anything else: SHA-1.
std::string CommonCryptFuncShaBytes(int mode, std::string_view text);

// Appends n bytes of value n, n = blockSize - size % blockSize (1..blockSize).
std::string CommonCryptFuncPKCS5Padding(std::string_view bytes, std::size_t blockSize);

// digest: "SHA256", "SHA384" or "SHA512".
std::string CommonCryptFuncHmac(std::string_view digest, std::string_view key,
                                std::string_view data);

// Compares without an early exit, so the time taken tells nothing about where they differ.
bool CommonCryptFuncEqualConstantTime(std::string_view a, std::string_view b);

}  // namespace nemrixlib

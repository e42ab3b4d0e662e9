/*
 * Encrypts text to Base64 and decrypts it back with AES-CBC through OpenSSL's EVP interface.
 * Encryption pads, runs the cipher and then encodes; decryption decodes, runs the cipher and then
 * strips the padding. Both directions choose the cipher from the key length and share one block
 * runner that works with OpenSSL's padding turned off, so its input must already be whole blocks.
 * Failures come back as results with a message, and no state is kept between calls.
 */
#include "common_crypt_aes.h"

#include <openssl/evp.h>

#include <memory>

#include "common_crypt_base64.h"
#include "common_crypt_func.h"

namespace nemrixlib {
namespace {

constexpr std::size_t kBlockSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

Result<const EVP_CIPHER*> cipherFor(std::string_view key, std::string_view iv) {
    using R = Result<const EVP_CIPHER*>;
    if (key.size() % kBlockSize != 0) {
        return R::failure("key is not a multiple of the block size");
    }
    // OpenSSL takes the IV as a bare pointer and reads a full block from it, so a shorter one
    // would be read past its end.
    if (iv.size() != kBlockSize) {
        return R::failure("IV length " + std::to_string(iv.size()) + " must equal block size");
    }
    // The multiple-of-16 check lets through lengths such as 0 and 48, which are turned away at the
    // default case.
    switch (key.size()) {
        case 16:
            return R::success(EVP_aes_128_cbc());
        case 24:
            return R::success(EVP_aes_192_cbc());
        case 32:
            return R::success(EVP_aes_256_cbc());
        default:
            return R::failure("invalid AES key size " + std::to_string(key.size()));
    }
}

// Runs whole blocks through the cipher without its own padding.
Result<std::string> runBlocks(const EVP_CIPHER* cipher, std::string_view key, std::string_view iv,
                              std::string_view input, bool encrypt) {
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    const auto* ivBytes = reinterpret_cast<const unsigned char*>(iv.data());
    // Without cipher padding, whole blocks give exactly as many bytes out as in, so the input size
    // is enough room.
    std::string output(input.size(), '\0');
    int written = 0;
    // The order matters: the null test comes before any use of the context, and padding is turned
    // off before the update. Otherwise decryption would hold back the last block for a final call,
    // which is not made here.
    if (!context ||
        EVP_CipherInit_ex(context.get(), cipher, nullptr, keyBytes, ivBytes, encrypt ? 1 : 0) !=
            1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(output.data()), &written,
                         reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1) {
        return Result<std::string>::failure(encrypt ? "AES encryption failed"
                                                    : "AES decryption failed");
    }
    output.resize(static_cast<std::size_t>(written));
    return Result<std::string>::success(std::move(output));
}

}  // namespace

Result<std::string> CommonCryptAesEncryptCBC(std::string_view key, std::string_view iv,
                                             std::string_view plainText) {
    // Returns before the key and IV are looked at, so empty text succeeds even with an unusable
    // key.
    if (plainText.empty()) {
        return Result<std::string>::success({});
    }
    const auto cipher = cipherFor(key, iv);
    if (!cipher.ok()) {
        return Result<std::string>::failure(*cipher.error);
    }
    // Padding comes first because the runner needs whole blocks: 5 bytes become 16, and 16 become
    // 32.
    auto encrypted =
        runBlocks(cipher.value, key, iv, CommonCryptFuncPKCS5Padding(plainText, kBlockSize), true);
    if (!encrypted.ok()) {
        return encrypted;
    }
    return Result<std::string>::success(CommonCryptBase64StdEncode(encrypted.value));
}

Result<std::string> CommonCryptAesDecryptCBC(std::string_view key, std::string_view iv,
                                             std::string_view base64Text) {
    using R = Result<std::string>;
    if (base64Text.empty()) {
        return R::success({});
    }
    const auto cipher = cipherFor(key, iv);
    if (!cipher.ok()) {
        return R::failure(*cipher.error);
    }
    auto data = CommonCryptBase64StdDecode(base64Text);
    if (!data.ok()) {
        return data;
    }
    // The cipher would keep an incomplete block in its context and give no output for it: 20 bytes
    // would yield 16 without an error.
    if (data.value.size() % kBlockSize != 0) {
        return R::failure("ciphertext of " + std::to_string(data.value.size()) +
                          " bytes is not a multiple of the block size");
    }
    auto plain = runBlocks(cipher.value, key, iv, data.value, false);
    // The emptiness test protects the back() call below.
    if (!plain.ok() || plain.value.empty()) {
        return plain;
    }
    // Going through unsigned char keeps a byte of 128 or more from turning negative and then into
    // a huge size. For 32 bytes ending in 5, 27 remain; for 16 bytes ending in 32, the check below
    // fails.
    const std::size_t padding = static_cast<unsigned char>(plain.value.back());
    if (padding > plain.value.size()) {
        return R::failure("padding size " + std::to_string(padding) + " exceeds the " +
                          std::to_string(plain.value.size()) + " decrypted bytes");
    }
    plain.value.resize(plain.value.size() - padding);
    return plain;
}

}  // namespace nemrixlib

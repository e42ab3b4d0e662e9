#pragma once
// The libcrypto routines the settings' encryption and the user-data protection call. The library
// is loaded on first use rather than with the program: the client's start needs none of it, and
// loading it with the program costs every start more than a millisecond.

#include <openssl/evp.h>

#include <memory>
#include <string>

namespace platform {
class SharedLibrary;
}

struct TCryptoApi {
    std::unique_ptr<platform::SharedLibrary> Library;
    decltype(&EVP_CIPHER_CTX_new) CipherCtxNew = nullptr;
    decltype(&EVP_CIPHER_CTX_free) CipherCtxFree = nullptr;
    decltype(&EVP_CIPHER_CTX_ctrl) CipherCtxCtrl = nullptr;
    decltype(&EVP_CIPHER_CTX_set_padding) CipherCtxSetPadding = nullptr;
    decltype(&EVP_CipherInit_ex) CipherInit = nullptr;
    decltype(&EVP_CipherUpdate) CipherUpdate = nullptr;
    decltype(&EVP_EncryptInit_ex) EncryptInit = nullptr;
    decltype(&EVP_EncryptUpdate) EncryptUpdate = nullptr;
    decltype(&EVP_EncryptFinal_ex) EncryptFinal = nullptr;
    decltype(&EVP_DecryptInit_ex) DecryptInit = nullptr;
    decltype(&EVP_DecryptUpdate) DecryptUpdate = nullptr;
    decltype(&EVP_DecryptFinal_ex) DecryptFinal = nullptr;
    decltype(&EVP_Digest) Digest = nullptr;
    decltype(&EVP_aes_256_cbc) Aes256Cbc = nullptr;
    decltype(&EVP_aes_256_ecb) Aes256Ecb = nullptr;
    decltype(&EVP_aes_256_gcm) Aes256Gcm = nullptr;
    decltype(&EVP_md5) Md5 = nullptr;
    decltype(&EVP_sha256) Sha256 = nullptr;
    int (*RandBytes)(unsigned char* buffer, int count) = nullptr;
    std::string Error;  // why the library or one of its routines is missing; empty when loaded
};

// Loaded once and kept to the end of the program.
const TCryptoApi& Crypto();

// A cipher context freed through the loaded library.
struct TCipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const;
};
using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, TCipherContextFree>;

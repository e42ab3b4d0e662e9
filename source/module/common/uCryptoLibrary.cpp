/*
 * Fills one table of libcrypto function pointers the first time Crypto() is called and hands the
 * same table to each later caller. A failed load still yields a table, with the reason in Error,
 * so callers test Error before they call through a pointer. Cipher contexts are freed through the
 * same table that created them.
 */
#include "uCryptoLibrary.h"

#include "SharedLibrary.h"

namespace {

std::unique_ptr<TCryptoApi> LoadCrypto() {
    auto api = std::make_unique<TCryptoApi>();
    api->Library = platform::SharedLibrary::open("libcrypto.so.3", &api->Error);
    // Without the library the routine pointers stay null, and the caller learns the reason from
    // Error instead of getting a null table.
    if (!api->Library) {
        return api;
    }
    const platform::SharedLibrary& library = *api->Library;
    std::string& error = api->Error;
    library.bind(api->CipherCtxNew, "EVP_CIPHER_CTX_new", error);
    library.bind(api->CipherCtxFree, "EVP_CIPHER_CTX_free", error);
    library.bind(api->CipherCtxCtrl, "EVP_CIPHER_CTX_ctrl", error);
    library.bind(api->CipherCtxSetPadding, "EVP_CIPHER_CTX_set_padding", error);
    library.bind(api->CipherInit, "EVP_CipherInit_ex", error);
    library.bind(api->CipherUpdate, "EVP_CipherUpdate", error);
    library.bind(api->EncryptInit, "EVP_EncryptInit_ex", error);
    library.bind(api->EncryptUpdate, "EVP_EncryptUpdate", error);
    library.bind(api->EncryptFinal, "EVP_EncryptFinal_ex", error);
    library.bind(api->DecryptInit, "EVP_DecryptInit_ex", error);
    library.bind(api->DecryptUpdate, "EVP_DecryptUpdate", error);
    library.bind(api->DecryptFinal, "EVP_DecryptFinal_ex", error);
    library.bind(api->Digest, "EVP_Digest", error);
    library.bind(api->Aes256Cbc, "EVP_aes_256_cbc", error);
    library.bind(api->Aes256Ecb, "EVP_aes_256_ecb", error);
    library.bind(api->Aes256Gcm, "EVP_aes_256_gcm", error);
    library.bind(api->Md5, "EVP_md5", error);
    library.bind(api->Sha256, "EVP_sha256", error);
    library.bind(api->RandBytes, "RAND_bytes", error);
    return api;
}

}  // namespace

// C++ initialises the local static once, even when several threads make the first call together;
// release() drops ownership, so no destructor runs at exit.
const TCryptoApi& Crypto() {
    // Never unloaded: an encryption may still run on a worker thread while the program exits.
    static const TCryptoApi* api = LoadCrypto().release();
    return *api;
}

void TCipherContextFree::operator()(EVP_CIPHER_CTX* context) const {
    Crypto().CipherCtxFree(context);
}

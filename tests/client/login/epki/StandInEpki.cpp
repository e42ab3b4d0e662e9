// A stand-in for the customer's certificate library: AES-128-CBC under a fresh key and IV, and
// Base64, behind the library's entry points. NEMRIX_EPKI_STAND_IN_REFUSE names one entry point
// that refuses (answers -1), for the tests of a failing library.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Data is a heap block that belongs to the structure. Assign frees the old block and
// EPKI_BINSTR_Delete the last one, so Data has to be null or such a block before either runs.
// Length leaves out the extra zero byte.
struct BinStr {
    unsigned char* Data;
    std::uintptr_t Length;
};

// Key and IV are 16 bytes each, the key and block size of AES-128. Both are zero after
// EPKI_API_Init, so EPKI_CRYPT_GenKeyAndIV has to run before encrypting.
struct Context {
    unsigned char Key[16];
    unsigned char Iv[16];
};

// The variable is read at each call, so a test can change the refusing entry point without loading
// the library again. Unset, nothing refuses.
bool Refuses(std::string_view entry) {
    const char* refused = std::getenv("NEMRIX_EPKI_STAND_IN_REFUSE");
    return refused && entry == refused;
}

void Assign(BinStr* target, const unsigned char* data, std::size_t length) {
    // The old block goes first, so data must not point into the target itself.
    std::free(target->Data);
    // One more byte, zero: Base64 results are read as zero-ended text.
    target->Data = static_cast<unsigned char*>(std::calloc(length + 1, 1));
    std::memcpy(target->Data, data, length);
    target->Length = length;
}

}  // namespace

// C linkage keeps the plain names and default visibility exports them, so a caller can look the
// entry points up by name at run time.
#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT std::int32_t EPKI_API_Init(void** context, const char16_t*) {
    if (Refuses("EPKI_API_Init")) {
        return -1;
    }
    *context = std::calloc(1, sizeof(Context));
    return 0;
}

// Overwrites the pointer without freeing it, so it is meant for a new or deleted structure.
EXPORT std::int32_t EPKI_BINSTR_Create(BinStr* text) {
    text->Data = nullptr;
    text->Length = 0;
    return 0;
}

EXPORT std::int32_t EPKI_BINSTR_Delete(BinStr* text) {
    std::free(text->Data);
    // With the pointer back at null, a second Delete frees nothing and does no harm.
    text->Data = nullptr;
    text->Length = 0;
    return 0;
}

EXPORT std::int32_t EPKI_CRYPT_GenKeyAndIV(void* context, std::int32_t cipher) {
    auto* keys = static_cast<Context*>(context);
    if (Refuses("EPKI_CRYPT_GenKeyAndIV") || cipher != 80) {
        return -1;
    }
    return RAND_bytes(keys->Key, 16) == 1 && RAND_bytes(keys->Iv, 16) == 1 ? 0 : -1;
}

// The integer behind the unnamed pointer is not written; the caller gets just copies of key and
// IV.
EXPORT std::int32_t EPKI_CRYPT_GetKeyAndIV(void* context, std::int32_t*, BinStr* key, BinStr* iv) {
    const auto* keys = static_cast<Context*>(context);
    Assign(key, keys->Key, 16);
    Assign(iv, keys->Iv, 16);
    return 0;
}

EXPORT std::int32_t EPKI_BINSTR_SetData(const void* data, std::int32_t length, BinStr* target) {
    // A negative length has to be stopped before the cast, which would turn it into a huge size.
    if (Refuses("EPKI_BINSTR_SetData") || length < 0) {
        return -1;
    }
    Assign(target, static_cast<const unsigned char*>(data), static_cast<std::size_t>(length));
    return 0;
}

EXPORT std::int32_t EPKI_CRYPT_Encrypt(void* context, BinStr* plain, BinStr* cipher) {
    const auto* keys = static_cast<Context*>(context);
    EVP_CIPHER_CTX* work = EVP_CIPHER_CTX_new();
    unsigned char out[4096];
    int length = 0;
    int last = 0;
    // Padding adds 1 to 16 bytes, so the bound leaves room for a full block: 4080 bytes of text is
    // the most that fits. It stands first in the chain, before anything is written to out. For 20
    // bytes, the update gives 16 and the final step 16, 32 in all.
    const bool ok = plain->Length + 16 <= sizeof(out) &&
                    EVP_EncryptInit_ex(work, EVP_aes_128_cbc(), nullptr, keys->Key, keys->Iv) &&
                    EVP_EncryptUpdate(work, out, &length, plain->Data, int(plain->Length)) &&
                    EVP_EncryptFinal_ex(work, out + length, &last);
    EVP_CIPHER_CTX_free(work);
    if (!ok) {
        return -1;
    }
    Assign(cipher, out, std::size_t(length + last));
    return 0;
}

EXPORT std::int32_t EPKI_BASE64_Encode(void*, BinStr* input, BinStr* output) {
    unsigned char out[8192];
    // Three bytes become four characters, rounded up, plus the closing zero. For 32 bytes that is
    // 44 characters and the zero, within the estimate of 42 + 4 = 46.
    if (input->Length * 4 / 3 + 4 >= sizeof(out)) {
        return -1;
    }
    const int length = EVP_EncodeBlock(out, input->Data, int(input->Length));
    Assign(output, out, std::size_t(length));
    return 0;
}

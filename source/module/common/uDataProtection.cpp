// Before any Qt header: glib names a structure field "signals", which Qt defines as a macro.
#include <libsecret/secret.h>

#include "uDataProtection.h"

#include "SharedLibrary.h"
#include "uCryptoLibrary.h"

#include <memory>
#include <string>

namespace {

// Written as the first sealed byte and compared by open(), so a new layout needs a new number
// here.
constexpr char kFormatVersion = 1;
constexpr int kKeySize = 32;
// 12 bytes is OpenSSL's default nonce length for GCM, which is why neither seal() nor open() sets
// a length.
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

// One string attribute, "purpose", identifies the key; the entry with the null name ends the list.
// lookupKey() and createKey() must pass the same schema and kPurpose, or a stored key would no
// longer be found.
const SecretSchema* keySchema() {
    static const SecretSchema schema = {
        "org.nemrix.UserDataProtection",
        SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

constexpr const char* kPurpose = "settings-protection-key";

// The keyring routines, loaded on first use rather than with the program: the keyring client
// and the libraries behind it cost every start a few milliseconds.
struct TSecretApi {
    std::unique_ptr<platform::SharedLibrary> Library;
    decltype(&secret_password_lookup_sync) LookupSync = nullptr;
    decltype(&secret_password_store_sync) StoreSync = nullptr;
    decltype(&secret_password_free) PasswordFree = nullptr;
    std::string Error;
};

// A failed load still returns a table, with Error set, so callers test Error before they use a
// routine.
std::unique_ptr<TSecretApi> LoadSecret() {
    auto api = std::make_unique<TSecretApi>();
    api->Library = platform::SharedLibrary::open("libsecret-1.so.0", &api->Error);
    if (api->Library) {
        api->Library->bind(api->LookupSync, "secret_password_lookup_sync", api->Error);
        api->Library->bind(api->StoreSync, "secret_password_store_sync", api->Error);
        api->Library->bind(api->PasswordFree, "secret_password_free", api->Error);
    }
    return api;
}

// Loaded once and kept to the end of the program.
const TSecretApi& Secret() {
    // release() leaves the table without an owner, so the library stays loaded while the program
    // exits.
    static const TSecretApi* api = LoadSecret().release();
    return *api;
}

// unique_ptr skips its deleter for a null pointer, so g_error_free() is not called when no error
// was set.
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

// A lookup that finds nothing returns null without setting an error, which is why a null error
// reads as "no key stored".
QString describe(const char* doing, const ErrorPtr& error) {
    return QStringLiteral("%1: %2").arg(
        QString::fromUtf8(doing),
        error ? QString::fromUtf8(error->message) : QStringLiteral("no key stored"));
}

// The key as stored in the keyring: 64 hex digits.
std::optional<QByteArray> lookupKey(QString& whyNot) {
    const TSecretApi& secret = Secret();
    if (!secret.Error.empty()) {
        whyNot = QStringLiteral("reading the protection key from the keyring: ") +
                 QString::fromStdString(secret.Error);
        return std::nullopt;
    }
    GError* rawError = nullptr;
    gchar* stored =
        secret.LookupSync(keySchema(), nullptr, &rawError, "purpose", kPurpose, nullptr);
    // Takes over the error straight after the call, so that each return below frees it.
    ErrorPtr error(rawError);
    if (!stored) {
        whyNot = describe("reading the protection key from the keyring", error);
        return std::nullopt;
    }
    // fromHex() skips characters that are not hex digits, so a damaged entry shows up as a wrong
    // length: 64 digits give 32 bytes, 62 give only 31. The size test below relies on this.
    const QByteArray key = QByteArray::fromHex(stored);
    // The text belongs to libsecret and goes back through its own routine, once the decoded copy
    // exists.
    secret.PasswordFree(stored);
    if (key.size() != kKeySize) {
        whyNot = QStringLiteral("the keyring's protection key is malformed");
        return std::nullopt;
    }
    return key;
}

// Makes 32 random bytes, stores them as hex and returns the key read back through lookupKey(),
// which can differ from the bytes made here.
std::optional<QByteArray> createKey(const TCryptoApi& crypto, QString& whyNot) {
    QByteArray key(kKeySize, '\0');
    // RAND_bytes reports success only with 1; any other result must stop here, or the key of zeros
    // from the line above would be stored.
    if (crypto.RandBytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1) {
        whyNot = QStringLiteral("no random bytes for a protection key");
        return std::nullopt;
    }
    const TSecretApi& secret = Secret();
    if (!secret.Error.empty()) {
        whyNot = QStringLiteral("storing a protection key in the keyring: ") +
                 QString::fromStdString(secret.Error);
        return std::nullopt;
    }
    GError* rawError = nullptr;
    // libsecret takes the password as a null-terminated string, so the key goes in as 64 hex
    // digits: a raw zero byte would cut it short.
    const bool stored =
        secret.StoreSync(keySchema(), SECRET_COLLECTION_DEFAULT, "Nemrix settings protection key",
                         key.toHex().constData(), nullptr, &rawError, "purpose", kPurpose, nullptr);
    ErrorPtr error(rawError);
    if (!stored) {
        whyNot = describe("storing a protection key in the keyring", error);
        return std::nullopt;
    }
    // Another process may have stored its key at the same moment: use what the keyring holds.
    return lookupKey(whyNot);
}

const unsigned char* bytesOf(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// Encrypts under a fresh random nonce on each call, because GCM loses its protection when a nonce
// repeats under the same key.
std::optional<QByteArray> seal(const TCryptoApi& crypto, const QByteArray& key,
                               const QByteArray& plain) {
    QByteArray nonce(kNonceSize, '\0');
    if (crypto.RandBytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceSize) != 1)
        return std::nullopt;
    // GCM output is as long as its input, so no room for padding is needed.
    QByteArray cipher(plain.size(), '\0');
    QByteArray tag(kTagSize, '\0');
    TCipherContext ctx(crypto.CipherCtxNew());
    int written = 0;
    // The chain stops at the first failing step. Its order matters: the tag exists only after
    // EncryptFinal, which writes no bytes in GCM and so can take a null output. Empty input skips
    // EncryptUpdate and still gets a tag.
    const bool ok =
        ctx &&
        crypto.EncryptInit(ctx.get(), crypto.Aes256Gcm(), nullptr, bytesOf(key), bytesOf(nonce)) ==
            1 &&
        (plain.isEmpty() ||
         crypto.EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &written,
                              bytesOf(plain), int(plain.size())) == 1) &&
        crypto.EncryptFinal(ctx.get(), nullptr, &written) == 1 &&
        crypto.CipherCtxCtrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
    if (!ok)
        return std::nullopt;
    // Version, nonce, ciphertext, tag: 100 plain bytes become 1 + 12 + 100 + 16 = 129. open() cuts
    // at the same offsets.
    return QByteArray(1, kFormatVersion) + nonce + cipher + tag;
}

std::optional<QByteArray> open(const TCryptoApi& crypto, const QByteArray& key,
                               const QByteArray& sealed) {
    // Sealed empty data is 1 + 12 + 16 = 29 bytes, so anything shorter cannot be whole. The size
    // test comes first because sealed[0] needs at least one byte.
    if (sealed.size() < 1 + kNonceSize + kTagSize || sealed[0] != kFormatVersion)
        return std::nullopt;
    const QByteArray nonce = sealed.mid(1, kNonceSize);
    const QByteArray cipher = sealed.mid(1 + kNonceSize, sealed.size() - 1 - kNonceSize - kTagSize);
    QByteArray tag = sealed.right(kTagSize);
    QByteArray plain(cipher.size(), '\0');
    TCipherContext ctx(crypto.CipherCtxNew());
    int written = 0;
    // The tag has to be set before DecryptFinal, which compares it. Until that succeeds the bytes
    // in plain are unverified, so they are returned only when the whole chain holds.
    const bool ok =
        ctx &&
        crypto.DecryptInit(ctx.get(), crypto.Aes256Gcm(), nullptr, bytesOf(key), bytesOf(nonce)) ==
            1 &&
        (cipher.isEmpty() ||
         crypto.DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                              bytesOf(cipher), int(cipher.size())) == 1) &&
        crypto.CipherCtxCtrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
        crypto.DecryptFinal(ctx.get(), nullptr, &written) == 1;
    if (!ok)
        return std::nullopt;
    return plain;
}

}  // namespace

std::optional<QByteArray> ProtectUserData(const QByteArray& plain, QString& whyNot) {
    const TCryptoApi& crypto = Crypto();
    if (!crypto.Error.empty()) {
        whyNot = QStringLiteral("sealing the data: ") + QString::fromStdString(crypto.Error);
        return std::nullopt;
    }
    // The first use finds no key, which is not yet a failure. The reason goes to a local, and
    // whyNot is filled only if createKey() fails too.
    QString lookupFailure;
    auto key = lookupKey(lookupFailure);
    if (!key)
        key = createKey(crypto, whyNot);
    if (!key)
        return std::nullopt;
    auto sealed = seal(crypto, *key, plain);
    if (!sealed)
        whyNot = QStringLiteral("sealing the data failed");
    return sealed;
}

// Unlike ProtectUserData(), this does not create a missing key, since a new key could not open
// data sealed under another one.
std::optional<QByteArray> UnprotectUserData(const QByteArray& sealed, QString& whyNot) {
    const TCryptoApi& crypto = Crypto();
    if (!crypto.Error.empty()) {
        whyNot = QStringLiteral("opening the data: ") + QString::fromStdString(crypto.Error);
        return std::nullopt;
    }
    const auto key = lookupKey(whyNot);
    if (!key)
        return std::nullopt;
    auto plain = open(crypto, *key, sealed);
    // open() gives no reason, so this one text covers a short input, another format version and a
    // tag that does not match.
    if (!plain)
        whyNot = QStringLiteral("the protected data does not open with this user's key");
    return plain;
}

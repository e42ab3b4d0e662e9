/*
 * Encrypts and decrypts stored texts with AES-256 and computes MD5 and SHA-256 digests through the
 * routines that Crypto() loads. Both cipher directions run through transform(), which derives the
 * key and vector from the pass phrase and handles a short last block apart. Empty input returns
 * early with an empty result; a missing library or a failed cipher or digest call throws
 * std::runtime_error.
 */
#include "uEncrypt.h"

#include <CodePage.h>

#include <array>
#include <memory>
#include <stdexcept>

#include "Base64.h"
#include "uCryptoLibrary.h"

namespace {

constexpr int kBlock = 16;
using Block = std::array<unsigned char, kBlock>;
// The library's routines; throws when it cannot be loaded.
const TCryptoApi& LoadedCrypto() {
    const TCryptoApi& crypto = Crypto();
    if (!crypto.Error.empty())
        throw std::runtime_error("AES: " + crypto.Error);
    return crypto;
}

TCipherContext newContext(const EVP_CIPHER* cipher, const QByteArray& key, const unsigned char* iv,
                          bool encrypt) {
    const TCryptoApi& crypto = LoadedCrypto();
    TCipherContext ctx(crypto.CipherCtxNew());
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());
    if (!ctx || crypto.CipherInit(ctx.get(), cipher, nullptr, keyBytes, iv, encrypt ? 1 : 0) != 1)
        throw std::runtime_error("AES: cipher initialisation failed");
    // With padding left on, decryption would hold back the last whole block, and runBlocks() makes
    // no final call to fetch it.
    crypto.CipherCtxSetPadding(ctx.get(), 0);
    return ctx;
}

// Runs whole blocks through an initialised context without padding.
void runBlocks(EVP_CIPHER_CTX* ctx, const unsigned char* in, int length, unsigned char* out) {
    // length must be a multiple of 16: only then does a single update write all the output.
    int written = 0;
    if (length > 0 && LoadedCrypto().CipherUpdate(ctx, out, &written, in, length) != 1)
        throw std::runtime_error("AES: block transformation failed");
}

// ECB over a single block is the bare AES operation, which transform() needs for the vector and
// for the tail's key stream.
Block encryptBlock(const QByteArray& key, const unsigned char* in) {
    Block out{};
    auto ctx = newContext(LoadedCrypto().Aes256Ecb(), key, nullptr, true);
    runBlocks(ctx.get(), in, kBlock, out.data());
    return out;
}

// The buffer fits the largest digest and size tells how much was written: 16 bytes for MD5, 32 for
// SHA-256, just the length of an AES-256 key.
QByteArray digest(const EVP_MD* md, const QByteArray& bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int size = 0;
    if (LoadedCrypto().Digest(bytes.constData(), size_t(bytes.size()), out.data(), &size, md,
                              nullptr) != 1)
        throw std::runtime_error("digest failed");
    return QByteArray(reinterpret_cast<const char*>(out.data()), int(size));
}

QByteArray transform(const QByteArray& input, const QByteArray& passPhrase, bool encrypt) {
    if (input.isEmpty())
        return {};
    const QByteArray key = digest(LoadedCrypto().Sha256(), passPhrase);
    const Block zero{};
    const Block iv = encryptBlock(key, zero.data());

    // Integer division rounds down to whole blocks: 37 bytes give 37 / 16 * 16 = 32, which leaves
    // a tail of 5. The output stays as long as the input.
    const int wholeLength = int(input.size()) / kBlock * kBlock;
    QByteArray output(input.size(), '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(input.constData());
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    auto cbc = newContext(LoadedCrypto().Aes256Cbc(), key, iv.data(), encrypt);
    runBlocks(cbc.get(), in, wholeLength, out);

    const int tail = int(input.size()) - wholeLength;
    if (tail > 0) {
        // The chaining block is ciphertext in both directions.
        const unsigned char* chain =
            wholeLength > 0 ? (encrypt ? out : in) + wholeLength - kBlock : iv.data();
        // Both directions encrypt the chaining block, since XOR with the same stream undoes
        // itself. For 37 bytes the chain is ciphertext bytes 16 to 31, and bytes 32 to 36 are
        // XORed; input shorter than 16 bytes uses the vector.
        const Block stream = encryptBlock(key, chain);
        for (int i = 0; i < tail; ++i)
            out[wholeLength + i] = in[wholeLength + i] ^ stream[i];
    }
    return output;
}

}  // namespace

QByteArray TEncryptClass::EncryptBytes(const QByteArray& plain, const QByteArray& passPhrase) {
    return transform(plain, passPhrase, true);
}

QByteArray TEncryptClass::DecryptBytes(const QByteArray& cipher, const QByteArray& passPhrase) {
    return transform(cipher, passPhrase, false);
}

// Encrypting goes from text to code page bytes, cipher and Base64; decrypting takes the same steps
// backwards. The pass phrase is converted to code page bytes both ways, so that both derive the
// same key.
QString TEncryptClass::CryptString(bool Encrypt, const QString& Text, const QString& PassPhrase) {
    if (Text.isEmpty())
        return {};
    const QByteArray phrase = CodePageBytes(PassPhrase);
    if (Encrypt)
        return Base64Encode(EncryptBytes(CodePageBytes(Text), phrase));
    return FromCodePageBytes(DecryptBytes(Base64DecodeWholeGroups(Text), phrase));
}

QString TEncryptClass::Md5Hex(const QString& Text) {
    if (Text.isEmpty())
        return {};
    return BytesToHex(digest(LoadedCrypto().Md5(), CodePageBytes(Text)));
}

QString TEncryptClass::Sha256Hex(const QString& Text) {
    if (Text.isEmpty())
        return {};
    return BytesToHex(digest(LoadedCrypto().Sha256(), CodePageBytes(Text)));
}

QString TEncryptClass::BytesToHex(const QByteArray& Bytes) {
    return QString::fromLatin1(Bytes.toHex());
}

// The code page conversion takes UTF-8, so the text passes through it on the way;
// FromCodePageBytes() goes the opposite way.
QByteArray TEncryptClass::CodePageBytes(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::string bytes =
        platform::codepage::fromUtf8(std::string_view(utf8.constData(), size_t(utf8.size())));
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QString TEncryptClass::FromCodePageBytes(const QByteArray& bytes) {
    const std::string utf8 =
        platform::codepage::toUtf8(std::string_view(bytes.constData(), size_t(bytes.size())));
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

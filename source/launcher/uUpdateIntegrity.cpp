/*
 * Reads the update public key and checks a manifest's detached signature against it. The check
 * runs from key to signature text to the signed bytes, and the first step that fails returns its
 * reason; an empty string means success. OpenSSL objects sit in owning pointers, so each early
 * return frees them.
 */
#include "uUpdateIntegrity.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "uRegInfo.h"

namespace {

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* pointer) const { Free(pointer); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using PublicKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// In Base64 these 64 bytes take 88 characters, padding included.
constexpr int Ed25519SignatureSize = 64;

}  // namespace

QString UpdatePublicKeyPem() {
    return TRegInfo::GetMachineSetting(QStringLiteral("UpdatePublicKey"), QString()).trimmed();
}

QString VerifyManifestSignature(const QByteArray& manifest, const QByteArray& signatureText,
                                const QString& publicKeyPem) {
    const QByteArray pem = publicKeyPem.toLatin1();
    // The BIO reads pem's memory without copying it, so pem must outlive it.
    Bio bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    PublicKey key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    // Other key types are refused here, which pins the algorithm whatever key is configured.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        return QStringLiteral("the update public key is not an Ed25519 key in PEM form");
    }
    const auto decoded = QByteArray::fromBase64Encoding(signatureText.trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != Ed25519SignatureSize) {
        return QStringLiteral("the manifest's signature is not a Base64 Ed25519 signature");
    }
    MdContext context(EVP_MD_CTX_new());
    // No digest is named because Ed25519 hashes internally; it also needs the whole message in one
    // call.
    if (!context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return QStringLiteral("the signature check cannot be prepared");
    }
    const auto* signature = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
    const auto* data = reinterpret_cast<const unsigned char*>(manifest.constData());
    // Only 1 means valid; 0 and negative error codes are both refused.
    if (EVP_DigestVerify(context.get(), signature, static_cast<size_t>(decoded.decoded.size()),
                         data, static_cast<size_t>(manifest.size())) != 1) {
        return QStringLiteral("the manifest's signature does not match the update public key");
    }
    return {};
}

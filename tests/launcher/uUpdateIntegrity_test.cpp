/*
 * Signs a small manifest with keys made on the spot and checks which combinations of manifest,
 * signature and key list are accepted. The verifier answers with an empty text for success and an
 * error text otherwise. The refused rows vary one input each and keep the others valid, so a pass
 * would point to the check that is missing.
 */
#include "uUpdateIntegrity.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// Owns its OpenSSL key and frees it at the end, so a pair must not be copied.
struct KeyPair {
    QString publicPem;
    EVP_PKEY* key = nullptr;
    explicit KeyPair(int type) {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(type, nullptr);
        EVP_PKEY_keygen_init(context);
        // The length applies to RSA; an Ed25519 key has a fixed size.
        if (type == EVP_PKEY_RSA) {
            EVP_PKEY_CTX_set_rsa_keygen_bits(context, 1024);
        }
        EVP_PKEY_keygen(context, &key);
        EVP_PKEY_CTX_free(context);
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // The memory belongs to the BIO, so the text is copied out before the BIO is freed.
        publicPem = QString::fromLatin1(data, static_cast<int>(size));
        BIO_free(bio);
    }
    ~KeyPair() { EVP_PKEY_free(key); }

    QByteArray Sign(const QByteArray& message) const {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // Ed25519 signs the message itself, so the digest must be null.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
        size_t size = 0;
        const auto* data = reinterpret_cast<const unsigned char*>(message.constData());
        // With no buffer this call only reports the size needed, 64 bytes for Ed25519; the second
        // one writes the signature.
        EVP_DigestSign(context, nullptr, &size, data, static_cast<size_t>(message.size()));
        QByteArray signature(static_cast<int>(size), '\0');
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size, data,
                       static_cast<size_t>(message.size()));
        EVP_MD_CTX_free(context);
        return signature.toBase64();
    }
};

TEST(UpdateIntegrity, OnlyTheSignatureOfTheSameManifestUnderATrustedKeyPasses) {
    const KeyPair key(EVP_PKEY_ED25519), other(EVP_PKEY_ED25519), rsa(EVP_PKEY_RSA);
    const QByteArray manifest = R"({"Serial":1,"List":[]})";
    const QByteArray signature = key.Sign(manifest);
    // A line end after the Base64 text, as a signature file may have, is accepted.
    EXPECT_EQ(VerifyManifestSignature(manifest, signature + "\n", {key.publicPem}), "");
    EXPECT_EQ(VerifyManifestSignature(manifest, signature, {other.publicPem, key.publicPem}), "")
        << "any one trusted key will do";
    struct Case {
        const char* name;
        QByteArray manifest, signature;
        QStringList keys;
    };
    // The row cut to 40 characters is still valid Base64 but decodes to 30 bytes instead of 64, so
    // it tests the length and not the decoding.
    const std::vector<Case> refused = {
        {"tampered manifest", R"({"Serial":1,"List":[1]})", signature, {key.publicPem}},
        {"another key", manifest, signature, {other.publicPem}},
        {"no key at all", manifest, signature, {}},
        {"not Base64", manifest, "@@@@", {key.publicPem}},
        {"too short", manifest, signature.left(40), {key.publicPem}},
        {"empty", manifest, "", {key.publicPem}},
        {"RSA key", manifest, signature, {rsa.publicPem}},
        {"no PEM", manifest, signature, {"garbage"}},
    };
    for (const Case& c : refused) {
        EXPECT_NE(VerifyManifestSignature(c.manifest, c.signature, c.keys), "") << c.name;
    }
}

}  // namespace

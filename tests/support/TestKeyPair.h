#pragma once
// A key pair made for one test (Ed25519, or RSA for a key of the wrong kind): its public key in
// PEM form and Base64 signatures of messages, as the update folder's "update.json.sig" holds.

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

struct TestKeyPair {
    QString publicPem;
    EVP_PKEY* key = nullptr;

    explicit TestKeyPair(int type = EVP_PKEY_ED25519) {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(type, nullptr);
        EVP_PKEY_keygen_init(context);
        if (type == EVP_PKEY_RSA) {
            EVP_PKEY_CTX_set_rsa_keygen_bits(context, 1024);
        }
        EVP_PKEY_keygen(context, &key);
        EVP_PKEY_CTX_free(context);
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        publicPem = QString::fromLatin1(data, static_cast<int>(size));
        BIO_free(bio);
    }
    ~TestKeyPair() { EVP_PKEY_free(key); }
    TestKeyPair(const TestKeyPair&) = delete;
    TestKeyPair& operator=(const TestKeyPair&) = delete;

    QByteArray Sign(const QByteArray& message) const {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
        size_t size = 0;
        const auto* data = reinterpret_cast<const unsigned char*>(message.constData());
        EVP_DigestSign(context, nullptr, &size, data, static_cast<size_t>(message.size()));
        QByteArray signature(static_cast<int>(size), '\0');
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size, data,
                       static_cast<size_t>(message.size()));
        EVP_MD_CTX_free(context);
        return signature.toBase64();
    }
};

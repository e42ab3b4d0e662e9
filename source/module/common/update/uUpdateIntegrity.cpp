/*
 * Checks an update manifest in two independent ways: an Ed25519 signature over its bytes, and a
 * serial number that must not fall below the one already recorded. TrustedUpdateKeys collects PEM
 * blocks from the machine hive and a key file, in the form VerifyManifestSignature accepts. The
 * serial functions share two registry records, of which the highest value counts. Checks report a
 * problem as text and success as an empty string.
 */
#include "uUpdateIntegrity.h"

#include <QFile>
#include <QRegularExpression>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "Registry.h"
#include "TrustedFile.h"
#include "uCommon_text.h"

namespace {

namespace reg = platform::registry;

// The free function is part of the type, so these pointers need no stored deleter. unique_ptr
// calls it only for non-null pointers.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* pointer) const { Free(pointer); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using PublicKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

constexpr int Ed25519SignatureSize = 64;
constexpr std::size_t MaxKeyFileBytes = 64 * 1024;
const char* const MachineKeyPath = "Software\\Zephlor";
// Where the applied serial is kept: the machine's record, and the user's for an installation of
// the user's own, which the machine hive does not let the user write.
const std::pair<reg::Root, const char*> SerialRecords[] = {
    {reg::Root::LocalMachine, MachineKeyPath},
    {reg::Root::CurrentUser, "Software\\Zephlor\\Update"},
};

// Each "-----BEGIN PUBLIC KEY----- ... -----END PUBLIC KEY-----" block of text.
QStringList PemBlocks(const QString& text) {
    // The body may not contain "-", so a match cannot run from one block's BEGIN line to a later
    // block's END line. Line breaks are matched.
    static const QRegularExpression block(
        QStringLiteral("-----BEGIN PUBLIC KEY-----[^-]*-----END PUBLIC KEY-----"));
    QStringList blocks;
    for (auto match = block.globalMatch(text); match.hasNext();) {
        blocks << match.next().captured(0);
    }
    return blocks;
}

// Null when the text does not parse or holds another key type, such as RSA. The BIO reads the
// bytes in place, so they must outlive it.
PublicKey Ed25519Key(const QString& pem) {
    const QByteArray bytes = pem.toLatin1();
    Bio bio(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())));
    PublicKey key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        return nullptr;
    }
    return key;
}

// Ed25519 does its own hashing, so no digest is named, and OpenSSL takes the whole message in one
// call. Only a result of 1 is a match; errors may be negative.
bool Verifies(EVP_PKEY* key, const QByteArray& signature, const QByteArray& manifest) {
    MdContext context(EVP_MD_CTX_new());
    return context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key) == 1 &&
           EVP_DigestVerify(context.get(),
                            reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(manifest.constData()),
                            static_cast<size_t>(manifest.size())) == 1;
}

}  // namespace

// Both sources add to the list, registry keys first. A source that fails leaves a note and does
// not stop the other; one that is merely absent leaves none.
QStringList TrustedUpdateKeys(const QString& launcherFolder, QStringList& notes) {
    QStringList keys;
    try {
        const auto key = reg::Key::open(reg::Root::LocalMachine, MachineKeyPath, false);
        if (const auto value = key ? key->readString("UpdatePublicKey") : std::nullopt) {
            keys << PemBlocks(QString::fromStdString(*value));
        }
    } catch (const std::exception& failure) {
        notes << "UpdatePublicKey: " + QString::fromUtf8(failure.what());
    }
    const QString file = TCommonClass::IncludeTrailingSlash(launcherFolder) + UpdateKeyFileName;
    if (QFile::exists(file)) {
        std::string why;
        if (const auto text = platform::files::readRootOwnedFile(
                QFile::encodeName(file).toStdString(), MaxKeyFileBytes, why)) {
            keys << PemBlocks(QString::fromLatin1(text->data(), static_cast<int>(text->size())));
        } else {
            notes << QString::fromStdString(why);
        }
    }
    return keys;
}

// Empty when any one key verifies, so several keys can be installed side by side. The signature
// covers the exact bytes, so pass the manifest as received, not parsed and written again.
QString VerifyManifestSignature(const QByteArray& manifest, const QByteArray& signatureText,
                                const QStringList& publicKeysPem) {
    if (publicKeysPem.isEmpty()) {
        return QStringLiteral("no update public key is installed");
    }
    // Strict decoding rejects a trailing line break, hence the trim. A 64-byte signature is 88
    // Base64 characters.
    const auto decoded = QByteArray::fromBase64Encoding(signatureText.trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != Ed25519SignatureSize) {
        return QStringLiteral("the manifest's signature is not a Base64 Ed25519 signature");
    }
    // Separates a real mismatch from having no usable key at all.
    bool anyKey = false;
    for (const QString& pem : publicKeysPem) {
        const PublicKey key = Ed25519Key(pem);
        anyKey = anyKey || key;
        if (key && Verifies(key.get(), decoded.decoded, manifest)) {
            return {};
        }
    }
    return anyKey ? QStringLiteral("the manifest's signature does not match the update public key")
                  : QStringLiteral("the update public key is not an Ed25519 key in PEM form");
}

// Records of 7 and 9 give 9; no value when neither holds one. Registry errors pass through to the
// caller.
std::optional<quint32> InstalledUpdateSerial() {
    std::optional<quint32> highest;
    for (const auto& [root, path] : SerialRecords) {
        const auto key = reg::Key::open(root, path, false);
        if (const auto serial = key ? key->readDword("UpdateSerial") : std::nullopt) {
            highest = std::max(highest.value_or(0), *serial);
        }
    }
    return highest;
}

QString UpdateSerialProblem(int serial) {
    // Must come before the cast below: -1 would turn into 4294967295 and pass as the newest
    // serial.
    if (serial < 0) {
        return QStringLiteral("the manifest gives no \"Serial\"");
    }
    std::optional<quint32> installed;
    try {
        installed = InstalledUpdateSerial();
    } catch (const std::exception& failure) {
        // An unreadable record counts as a problem, not as nothing installed.
        return "cannot read the installed serial: " + QString::fromUtf8(failure.what());
    }
    // With 7 installed, 6 is refused while 7 and 8 pass, so the same update can be applied again.
    if (installed && static_cast<quint32>(serial) < *installed) {
        return QStringLiteral("the manifest's serial %1 is below the installed %2")
            .arg(serial)
            .arg(*installed);
    }
    return {};
}

// An equal or higher record already counts as success and nothing is written, so the highest
// recorded serial never goes down.
bool RememberUpdateSerial(quint32 serial, QString& error) {
    try {
        if (const auto installed = InstalledUpdateSerial(); installed && *installed >= serial) {
            return true;
        }
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
        return false;
    }
    QStringList failures;
    // The first successful write is enough. The user's record is tried only after the machine's
    // has failed, and that failure is reported only if both fail.
    for (const auto& [root, path] : SerialRecords) {
        try {
            reg::Key::open(root, path, true)->writeDword("UpdateSerial", serial);
            return true;
        } catch (const std::exception& failure) {
            failures << QString::fromUtf8(failure.what());
        }
    }
    error = failures.join(QStringLiteral("; "));
    return false;
}

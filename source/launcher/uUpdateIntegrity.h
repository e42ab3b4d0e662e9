#pragma once
// Integrity of an update: the Ed25519 signature of the manifest made with the key whose public
// half the machine hive holds. (Archives are hashed while they arrive.)

#include <QByteArray>
#include <QString>


// The update public key (PEM) of the machine hive's "Software\Zephlor" value
// "UpdatePublicKey"; empty when none is set, and signatures are then not asked for.
QString UpdatePublicKeyPem();

// Empty when signatureText (Base64 of the 64-byte Ed25519 signature, blanks around it ignored)
// is a valid signature of manifest under publicKeyPem; else why not.
QString VerifyManifestSignature(const QByteArray& manifest, const QByteArray& signatureText,
                                const QString& publicKeyPem);

#pragma once
// Integrity of an update. The manifest "update.json" is trusted only with a valid Ed25519
// signature ("update.json.sig" beside it: the Base64 signature of its exact bytes) made by a key
// the installation trusts; the keys never come from the update server:
// - the machine hive's "Software\Zephlor" value "UpdatePublicKey" (one or more PEM public keys);
// - the file "update-public.pem" beside the launcher (PEM), when root owns it and its folder
//   and no one else may write them.
// The manifest's "Serial" is required and may not fall below the highest one applied, which the
// machine hive keeps as "Software\Zephlor" "UpdateSerial" (DWORD), or where this user may not
// write the machine hive (an installation of the user's own) the user's hive as
// "Software\Zephlor\Update" "UpdateSerial". Archives are hashed while they arrive.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

inline constexpr char UpdateKeyFileName[] = "update-public.pem";

// The PEM public keys the installation in launcherFolder trusts, each one key; empty when none.
// A key file that exists but is refused is named in notes.
QStringList TrustedUpdateKeys(const QString& launcherFolder, QStringList& notes);

// Empty when signatureText (Base64 of the 64-byte Ed25519 signature, blanks around it ignored)
// is a valid signature of manifest under one of publicKeysPem; else why not.
QString VerifyManifestSignature(const QByteArray& manifest, const QByteArray& signatureText,
                                const QStringList& publicKeysPem);

// The highest manifest serial applied here, of the machine's record and the user's; std::nullopt
// when none was. Throws platform::registry::RegistryError when a hive cannot be read.
std::optional<quint32> InstalledUpdateSerial();
// Empty when a verified manifest's "Serial" (ReadUpdateManifestHead requires one) may be applied
// here: not below the highest applied; else why not, an unreadable record included (never throws).
QString UpdateSerialProblem(int serial);
// Raises the kept serial to serial (never lowers it): the machine's record, or the user's where
// the machine hive refuses this user; false with error set when neither can be written.
bool RememberUpdateSerial(quint32 serial, QString& error);

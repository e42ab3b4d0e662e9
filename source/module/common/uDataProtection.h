#pragma once
// The current user's data protection: bytes sealed with AES-256-GCM under a key that lives in
// the user's Secret Service keyring, so the sealed bytes can be stored anywhere and only this
// user's unlocked keyring opens them.

#include <QByteArray>
#include <QString>

#include <optional>

// The sealed bytes; std::nullopt with whyNot filled when no keyring can be reached.
std::optional<QByteArray> ProtectUserData(const QByteArray& plain, QString& whyNot);
// The plain bytes; std::nullopt with whyNot filled when the keyring or the key is missing or
// the sealed bytes were changed.
std::optional<QByteArray> UnprotectUserData(const QByteArray& sealed, QString& whyNot);

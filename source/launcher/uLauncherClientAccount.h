#pragma once
// Whose client the launcher starts and stops: never root's. A launcher made root by pkexec or
// sudo acts for the user who asked; a set-user-id one for its real user; a root launcher with
// neither refuses to start the client.

#include <QString>

#include "UserAccount.h"

struct TLauncherIdentity {
    uid_t EffectiveUid = 0;
    uid_t RealUid = 0;
    QString PkexecUid;  // the variables as set, empty when unset
    QString SudoUid;
};

enum class TClientAccountKind {
    Launcher,  // the launcher's own user, who is not root
    User,      // root acting for Uid
    Refused,   // root with no user to act for
};

struct TClientAccount {
    TClientAccountKind Kind = TClientAccountKind::Refused;
    uid_t Uid = 0;  // for User

    bool operator==(const TClientAccount&) const = default;
};

TClientAccount ClientAccountFor(const TLauncherIdentity& identity);

// The identity of this launcher process.
TLauncherIdentity OwnLauncherIdentity();

/*
 * Picks the client's account from the process's user ids and two environment variables, testing
 * the effective uid first because the variables count for a root process alone.
 */
#include "uLauncherClientAccount.h"

#include "UserAccount.h"
#include "uLauncherCommandLine.h"

TClientAccount ClientAccountFor(const TLauncherIdentity& identity) {
    if (identity.EffectiveUid != 0) {
        return {TClientAccountKind::Launcher, identity.EffectiveUid};
    }
    // The first variable set decides; one naming root or no number gives no user to act for.
    for (const QString& variable : {identity.PkexecUid, identity.SudoUid}) {
        if (variable.isEmpty()) {
            continue;
        }
        const int uid = LauncherNumber(variable);
        // PKEXEC_UID is read first: with 0 there and 1000 in SUDO_UID the result is Refused, not
        // user 1000.
        if (uid > 0) {
            return {TClientAccountKind::User, static_cast<uid_t>(uid)};
        }
        return {};
    }
    // Effective uid 0 with another real uid is how a set-user-id start shows itself.
    if (identity.RealUid != 0) {
        return {TClientAccountKind::User, identity.RealUid};
    }
    return {};
}

TLauncherIdentity OwnLauncherIdentity() {
    return {platform::user::effectiveUid(), platform::user::realUid(),
            qEnvironmentVariable("PKEXEC_UID"), qEnvironmentVariable("SUDO_UID")};
}

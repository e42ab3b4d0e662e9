/*
 * Starts a program for the user who owns the other end of a loopback connection. The owner is
 * looked up first, and every refusal based on user ids comes before anything is written or
 * started. Then the account, its session environment and an optional hand-over file are prepared,
 * and the start comes last. An error text names the step that failed; nullopt means the program
 * was started.
 */
#include "common_func_win_startprocess.h"

#include "FileIo.h"
#include "PrivateFile.h"
#include "Process.h"
#include "UserAccount.h"

namespace nemrixlib {

Error CommonFuncWinStartProcessAsCurrentUser(const ProgramStart& start,
                                             const LoopbackConnection& caller) {
    std::string ownerError;
    const auto owner = platform::peer::findConnectionOwner(caller, ownerError);
    if (!owner) {
        return "find the calling user: " + ownerError;
    }
    // Tested before the comparison of user ids, so that a root agent doesn't accept a root caller
    // as a match.
    if (owner->uid == 0) {
        return std::string("the calling user is root; the client is never started as root");
    }
    const uid_t ownUid = platform::user::effectiveUid();
    if (ownUid != 0 && ownUid != owner->uid) {
        return "the agent runs as uid " + std::to_string(ownUid) +
               " and cannot start a program for uid " + std::to_string(owner->uid);
    }
    const auto account = platform::user::accountOf(owner->uid);
    if (!account) {
        return "create environment details for process: no account for uid " +
               std::to_string(owner->uid);
    }
    platform::process::StartOptions options{start.program, start.arguments, start.workDir};
    // Only the caller's session, nothing of the agent's own environment.
    options.environment = platform::user::sessionEnvironment(
        *account, {}, platform::process::environmentOf(owner->pid));
    // Without root the user ids are already equal, as checked above, so there is no user to switch
    // to.
    if (ownUid == 0) {
        options.runAs = platform::process::RunAsUser{account->uid, account->gid, account->groups};
    }
    std::filesystem::path handOverFile;
    if (start.privateHandOver) {
        try {
            // The folder is the account's own, never one the caller's environment names.
            handOverFile = platform::files::writePrivateFile(platform::files::LoginHandOverPrefix,
                                                             *start.privateHandOver, account->uid,
                                                             account->gid);
        } catch (const platform::files::FileError& error) {
            return std::string("hand over the private file: ") + error.what();
        }
        // Added after start.arguments, so the program finds the path in last place and the secret
        // itself stays off the command line.
        options.args.push_back(handOverFile.string());
    }
    std::string failure;
    if (!platform::process::start(options, &failure)) {
        // No program will read the file now, so the secret must not stay on disk. A failed removal
        // is ignored to keep the start error as the result.
        if (!handOverFile.empty()) {
            std::error_code ignored;
            std::filesystem::remove(handOverFile, ignored);
        }
        return "create process as user: " + failure;
    }
    return std::nullopt;
}

}  // namespace nemrixlib

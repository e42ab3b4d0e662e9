/*
 * Stops and starts the client for the account that ClientAccountFor picks, asking anew on each
 * call rather than storing the answer. StartClient checks for a refusal, then for the program
 * file, then, when acting for another user, for that user's account, before it hands over to the
 * platform layer. Such a start also gets the user's ids, groups and an environment built from the
 * launcher's variables and the user's session. An outcome other than Started leaves its reason in
 * error.
 */
#include "uLauncherClient.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include "Process.h"
#include "UserAccount.h"
#include "uCommon_text.h"
#include "uLauncherClientAccount.h"

namespace {

// The variables of the session the user started the launcher from (the shell or program above
// sudo or pkexec), or none when no process of the user is found above the launcher.
std::map<std::string, std::string> SessionOf(uid_t uid) {
    // The nearest process above the launcher that belongs to uid stands for the user's session; an
    // empty map means none was found.
    const auto session = platform::process::nearestAncestorOwnedBy(uid);
    return session ? platform::process::environmentOf(*session)
                   : std::map<std::string, std::string>{};
}

// Copies the variables into the std::map form that sessionEnvironment is given, with names and
// values as UTF-8.
std::map<std::string, std::string> OwnEnvironment() {
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    std::map<std::string, std::string> variables;
    for (const QString& name : own.keys()) {
        variables[name.toStdString()] = own.value(name).toStdString();
    }
    return variables;
}

}  // namespace

QString ClientProgramPath(const QString& InstallFolder) {
    return TCommonClass::IncludeTrailingSlash(InstallFolder) + QStringLiteral("nemrix");
}

TTerminateResult StopClient(const QString& InstallFolder, int timeoutMs) {
    // A uid is passed for the User kind alone; for Launcher and Refused the call gets nullopt.
    const TClientAccount account = ClientAccountFor(OwnLauncherIdentity());
    return TCommonClass::TerminateProcessByName(ClientProgramPath(InstallFolder), timeoutMs,
                                                account.Kind == TClientAccountKind::User
                                                    ? std::optional<uid_t>(account.Uid)
                                                    : std::nullopt);
}

bool ClientStartRefused() {
    // The same test as in StartClient, so a caller can learn of the refusal without trying a
    // start.
    return ClientAccountFor(OwnLauncherIdentity()).Kind == TClientAccountKind::Refused;
}

QString ClientRefusedLogLine() {
    return QStringLiteral(
        "StartMainProgram Refused : the launcher runs as root without SUDO_UID or PKEXEC_UID and "
        "never starts the client as root; start the launcher as the user, or through sudo or "
        "pkexec");
}

QString ClientRefusedText() {
    return QStringLiteral(
        "관리자(root) 계정으로는 메신저를 시작하지 않습니다.\r\n"
        "launcher를 사용자 계정으로 실행하거나 sudo 또는 pkexec로 실행해 주세요.");
}

TClientStart StartClient(const QString& InstallFolder, const QStringList& arguments,
                         QString& error) {
    const TClientAccount account = ClientAccountFor(OwnLauncherIdentity());
    // Comes first, so a root launcher with no user reports Refused even when the program file is
    // missing too.
    if (account.Kind == TClientAccountKind::Refused) {
        error = ClientRefusedLogLine();
        return TClientStart::Refused;
    }
    const QString program = ClientProgramPath(InstallFolder);
    if (!QFileInfo::exists(program)) {
        error = program + " does not exist";
        return TClientStart::Failed;
    }
    std::vector<std::string> args;
    for (const QString& argument : arguments) {
        args.push_back(argument.toStdString());
    }
    // encodeName gives the two paths in the encoding of file names, while the arguments above go
    // as UTF-8.
    platform::process::StartOptions options(QFile::encodeName(program).toStdString(), args,
                                            QFile::encodeName(InstallFolder).toStdString());
    // The Launcher kind skips this block and leaves runAs and environment at their defaults, as
    // there is no other user to switch to.
    if (account.Kind == TClientAccountKind::User) {
        const auto user = platform::user::accountOf(account.Uid);
        // A uid taken from a variable, say 1000, may have no account; without one there are no
        // group ids to start with, so nothing is started.
        if (!user) {
            error = QStringLiteral("no account for uid %1, the user to start the client for")
                        .arg(account.Uid);
            return TClientStart::Failed;
        }
        options.runAs = platform::process::RunAsUser{user->uid, user->gid, user->groups};
        // The launcher's variables (as sudo or pkexec passed them) under the user's session.
        options.environment =
            platform::user::sessionEnvironment(*user, OwnEnvironment(), SessionOf(user->uid));
    }
    std::string failure;
    if (!platform::process::start(options, &failure)) {
        error = QString::fromStdString(failure);
        return TClientStart::Failed;
    }
    return TClientStart::Started;
}

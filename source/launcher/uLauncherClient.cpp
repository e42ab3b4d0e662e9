#include "uLauncherClient.h"

#include <QFile>
#include <QFileInfo>

#include "Process.h"
#include "UserAccount.h"
#include "uLauncherCommandLine.h"

namespace {

// The user behind a launcher made root by sudo or pkexec.
std::optional<platform::user::UserAccount> RequestingUser() {
    for (const char* variable : {"PKEXEC_UID", "SUDO_UID"}) {
        const int uid = LauncherNumber(qEnvironmentVariable(variable));
        if (uid > 0) {
            return platform::user::accountOf(static_cast<uid_t>(uid));
        }
    }
    return std::nullopt;
}

}  // namespace

QString ClientProgramPath(const QString& InstallFolder) {
    return TCommonClass::IncludeTrailingSlash(InstallFolder) + QStringLiteral("nemrix");
}

TTerminateResult StopClient(const QString& InstallFolder, int timeoutMs) {
    return TCommonClass::TerminateProcessByName(ClientProgramPath(InstallFolder), timeoutMs);
}

bool StartClient(const QString& InstallFolder, const QStringList& arguments, QString& error) {
    const QString program = ClientProgramPath(InstallFolder);
    if (!QFileInfo::exists(program)) {
        error = program + " does not exist";
        return false;
    }
    std::vector<std::string> args;
    for (const QString& argument : arguments) {
        args.push_back(argument.toStdString());
    }
    platform::process::StartOptions options(QFile::encodeName(program).toStdString(), args,
                                            QFile::encodeName(InstallFolder).toStdString());
    if (platform::user::effectiveUid() == 0) {
        const auto user = RequestingUser();
        if (!user) {
            error = QStringLiteral(
                "the client is never started as root, and no user asked for "
                "this run");
            return false;
        }
        options.runAs = platform::process::RunAsUser{user->uid, user->gid, user->groups};
    }
    std::string failure;
    if (!platform::process::start(options, &failure)) {
        error = QString::fromStdString(failure);
        return false;
    }
    return true;
}

#include "uLauncherClient.h"

#include <QFile>
#include <QFileInfo>

#include "Process.h"
#include "UserAccount.h"
#include "uCommon_text.h"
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
    // Made root by sudo or pkexec, the launcher gives the client back to the user who asked; a
    // root session's own launcher starts it as that session's user.
    if (platform::user::effectiveUid() == 0) {
        if (const auto user = RequestingUser()) {
            options.runAs = platform::process::RunAsUser{user->uid, user->gid, user->groups};
        } else if (platform::user::realUid() != 0) {
            const auto real = platform::user::accountOf(platform::user::realUid());
            if (!real) {
                error = QStringLiteral("the user of this launcher is unknown");
                return false;
            }
            options.runAs = platform::process::RunAsUser{real->uid, real->gid, real->groups};
        }
    }
    std::string failure;
    if (!platform::process::start(options, &failure)) {
        error = QString::fromStdString(failure);
        return false;
    }
    return true;
}

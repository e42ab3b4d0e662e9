/*
 * Builds and tears down the controller object and brackets its run with log lines. Construction
 * logs the start, makes the data folders, clears leftovers and loads the settings before it
 * creates the update, log-in and lock helpers. Expired logs are deleted on a worker thread, and
 * the destructor waits for that worker first. It then frees the browser objects, deletes the
 * temporary folders and starts the launcher only when FTerminating is set. A folder that cannot be
 * deleted or a launcher that does not start costs a log line, not the rest of the sequence.
 */
#include "uMain.h"
#include "GlobalHotkeys.h"
#include "uAppLock.h"
#include "uLocalKeyboardHook.h"
#include "uLoginNoticeBrowser.h"
#include "uTrayIcon.h"
#include "uWindowCommandFilter.h"

#include "Process.h"
#include "SystemInfo.h"
#include "UserAccount.h"
#include "WebPage.h"
#include "uChromiumInfo.h"
#include "uClientBridge.h"
#include "uCommon_folders.h"
#include "uCommon_machine.h"
#include "uCommon_network.h"
#include "uCommon_system.h"
#include "uEpkiLogin.h"
#include "uFrmBase.h"
#include "uGlobal.h"
#include "uLogClock.h"
#include "uLogRetention.h"
#include "uLoginFlow.h"
#include "uMainLoginPorts.h"
#include "uMainUpdate.h"
#include "uProductInfo.h"
#include "uStartLog.h"
#include "uWebViewBrowser.h"

#include <QDir>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>

#include <exception>

TMain* Main = nullptr;

namespace {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

QString BoolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Frees one program-wide object; a failure is swallowed so the next one is still freed.
template <typename T>
void FreeAndNil(T*& object) {
    try {
        delete object;
    } catch (const std::exception&) {
    }
    // Cleared only after the delete, so code that runs during the destructor still finds the old
    // pointer in the global. A null pointer passes through unharmed, as delete does nothing with
    // it.
    object = nullptr;
}

// Errors derived from std::exception end here as one log line, failureText followed by the error's
// own text, so the constructor and destructor can go on to their next step.
void DeleteFolderLogged(const QString& folder, const QString& failureText) {
    try {
        TCommonClass::DeleteFolder(folder);
    } catch (const std::exception& error) {
        LogEvent(failureText + QString::fromStdString(error.what()));
    }
}

}  // namespace

// Both reads run on the calling thread before any of the start-up work; a caller that has done
// them elsewhere uses the other constructor.
TMain::TMain() : TMain(GetSystemInfoToString(), ReadDeviceIdentity()) {}

TMain::TMain(const QString& systemInfo, const TDeviceIdentity& identity) : FSystemInfo(systemInfo) {
    // Recorded before this constructor makes or deletes any folder, so it tells what was on disk
    // beforehand.
    FHasLocalStorage = QDir(AppInfo.CachePath + QStringLiteral("Local Storage")).exists();
    LogEvent(QStringLiteral("========== PROGRAM START (%1 v%2) ==========")
                 .arg(AppInfo.AppFolderName, AppInfo.ExeVersion) +
             QStringLiteral("\r\n") + FSystemInfo);
    for (const QString& folder :
         {AppInfo.LocalAppDataPath, AppInfo.LocalAppDataPath + QStringLiteral("data"),
          AppInfo.LocalAppDataPath + QStringLiteral("tmp"), AppInfo.CommonAppDataPath,
          AppInfo.DocumentsPath + QStringLiteral("capture")}) {
        // mkpath also makes missing parents and succeeds on a folder that is already there, so a
        // repeated start needs no test for existence.
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
        }
    }
    for (const QString& folder : {AppInfo.LocalAppDataPath, AppInfo.CommonAppDataPath}) {
        // With an empty base the joined name would be the relative path "update", and the deletion
        // would hit a folder under the working directory. The base must end in a separator, as the
        // name is appended directly.
        if (!folder.isEmpty()) {
            DeleteFolderLogged(folder + QStringLiteral("update"),
                               QStringLiteral("TMain Create Error 1 > "));
        }
    }
    ClearLocalResource();
    DeleteUserLog();
    LoadSettings(identity);
    FUpdate = std::make_unique<TMainUpdate>();
    // The ports come first because the log-in flow is built on them. The header declares the two
    // in the same order, so the flow is destroyed before its ports.
    FLoginPorts = std::make_unique<TMainLoginPorts>(*this);
    FLogin = std::make_unique<TLoginFlow>(*FLoginPorts, MyInfo);
    CreateAppLock();
}

TMain::~TMain() {
    // A future that was never assigned is not valid and must not be waited on. The wait also keeps
    // the worker from logging after the program's end line.
    if (FUserLogCleanup.valid()) {
        FUserLogCleanup.wait();
    }
    LogEvent(QStringLiteral("TMain Destroy : ") + BoolText(FTerminating) + QStringLiteral(", ") +
             BoolText(FRestartLauncher));
    // The windows' shared pointer is cleared before the browser behind it is freed, so no window
    // can reach a dead object through it.
    TFrmBase::SetChromiumMain(nullptr);
    FChromiumMain.reset();
    FNoticeBrowser.reset();
    FMainPage.reset();
    if (!AppInfo.LocalAppDataPath.isEmpty()) {
        DeleteFolderLogged(AppInfo.LocalAppDataPath + QStringLiteral("tmp"),
                           QStringLiteral("TMain Destroy Error 1 > "));
    }
    if (!AppInfo.LocalResourcesPath.isEmpty()) {
        DeleteFolderLogged(AppInfo.LocalResourcesPath, QStringLiteral("TMain Destroy Error 1 > "));
    }
    // A teardown with FTerminating still false, such as the end of the desktop session, leaves the
    // launcher alone.
    if (FTerminating) {
        StartLauncher();
    }
    LogEvent(QStringLiteral("========== PROGRAM E N D (%1 v%2) ==========")
                 .arg(AppInfo.AppFolderName, AppInfo.ExeVersion));
}

void TMain::StartLauncher() {
    // The launcher stops this client ("/kill") or starts it again ("/restart"); failures are
    // swallowed as the client is on its way out anyway.
    const std::string program = (AppInfo.ExePath + QStringLiteral("launcher")).toStdString();
    // After SetRestartLauncher the option is "/restart"; otherwise the flag keeps its initial
    // false and the option is "/kill".
    const std::string option = FRestartLauncher ? "/restart" : "/kill";
    std::string error;
    if (!platform::process::start(platform::process::StartOptions(program, {option}), &error)) {
        LogEvent(QStringLiteral("TMain Destroy Launcher Error > ") + QString::fromStdString(error));
    }
}

void TMain::DeleteUserLog() {
    // Folder and day are captured by value on the calling thread, so the worker reads neither
    // AppInfo nor the clock. The future has to be kept: one returned by std::async blocks in its
    // destructor, so dropping it would make this call wait for the deletion.
    FUserLogCleanup = std::async(
        std::launch::async,
        [folder = AppInfo.DocumentsPath + AppInfo.LogSubFolder, today = TLogClock::Now().date()] {
            if (const auto failure = DeleteOldLogFiles(folder, today)) {
                LogEvent(QStringLiteral("TMain.DeleteUserLog Error: ") + *failure);
            }
        });
}

void TMain::ClearLocalResource() {
    if (!AppInfo.LocalResourcesPath.isEmpty()) {
        DeleteFolderLogged(AppInfo.LocalResourcesPath, QStringLiteral("TMain Create Error 1 > "));
    }
}

QString TMain::GetSystemInfoToString() {
    QStringList lines;
    try {
        const TMemoryStatus memory = TCommonClass::GetMemoryStatus();
        const platform::system::ProcessorDescription processor =
            platform::system::describeProcessor();
        QStringList addresses;
        TCommonClass::GetLocalIPList(addresses);
        // The CurrentUserName line holds five fields: the name, whether the effective user id is
        // 0, a fixed False, whether the processor architecture's name contains "64", and whether a
        // network is present. Root on x86_64 with a network gives "name | True | False | True |
        // True".
        lines << QStringLiteral("ComputerName: ") + TCommonClass::GetLocalComputerName()
              << QStringLiteral("CurrentUserName: ") + TCommonClass::GetLocalUserName() +
                     QStringLiteral(" | ") + BoolText(platform::user::effectiveUid() == 0) +
                     QStringLiteral(" | False | ") +
                     BoolText(QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"))) +
                     QStringLiteral(" | ") + BoolText(TCommonClass::IsNetworkPresent())
              << QStringLiteral("CurrentLocale: ") + TCommonClass::GetSystemLanguageName()
              << QStringLiteral("SystemDefaultLangID: ") +
                     QString::number(TCommonClass::GetSystemDefaultLangID())
              << QStringLiteral("SystemDefaultLang: ") + TCommonClass::GetSystemLanguageAbbr()
              << QStringLiteral("OS: ") + OneLineOSInfo()
              << QStringLiteral("IP: ") + addresses.join(QLatin1Char(' '))
              << QStringLiteral("IEVersion: ") + TCommonClass::GetIEVersion()
              << QStringLiteral("Memory: %1 | %2 | %3 | %4 | %5 | %6")
                     .arg(memory.TotalPhys)
                     .arg(memory.AvailPhys)
                     .arg(memory.TotalPageFile)
                     .arg(memory.AvailPageFile)
                     .arg(memory.TotalVirtual)
                     .arg(memory.AvailVirtual)
              << QStringLiteral("CPU: %1 | ").arg(QThread::idealThreadCount()) +
                     QString::fromStdString(processor.name) + QStringLiteral(" | ") +
                     QString::fromStdString(processor.identifier)
              << QStringLiteral("MAC: ") + TCommonClass::GetMACAddress();
    } catch (const std::exception& error) {
        // A reader that throws ends the gathering, and the lines already in the list are still
        // returned, possibly none.
        LogEvent(QStringLiteral("GetSystemInfoToString Error: ") +
                 QString::fromStdString(error.what()));
    }
    return lines.join(QStringLiteral("\r\n"));
}

void InitializeMainModule() {
    LogEvent(StartLogInit);
}

void FinalizeMainModule() {
    // Logged before the objects are freed, so this line comes ahead of those Main's destructor
    // writes.
    LogEvent(StartLogFinal);
    FreeAndNil(ChromiumInfo);
    FreeAndNil(Main);
}

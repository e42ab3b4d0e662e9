#include "uNemrix.h"

#include "FontConfiguration.h"
#include "InstanceLock.h"
#include "LockWatch.h"
#include "Process.h"
#include "Registry.h"
#include "SpecialFolders.h"
#include "TerminationRequest.h"
#include "uChromiumInfo.h"
#include "uCommon_folders.h"
#include "uCommon_process.h"
#include "uCommon_proxy.h"
#include "uDCEF3.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uMainDM.h"
#include "uMainDmHost.h"
#include "uMainFormHost.h"
#include "uMainFrm.h"
#include "uProductInfo.h"
#include "uQtTranslations.h"
#include "uRegInfo.h"
#include "uSkinArt.h"
#include "uStartLog.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <exception>
#include <future>
#include <memory>
#include <vector>

namespace {

QString ErrorText(const std::exception& error) {
    return QString::fromStdString(error.what());
}

// While a debugger is attached, resources come from the development tree beside the program.
void ApplyDevelopmentLayout() {
    if (!platform::process::isDebuggerAttached()) {
        return;
    }
    QDir moduleFolder(
        QDir::cleanPath(AppInfo.ExePath + QStringLiteral("../_module_plugin_default")));
    if (moduleFolder.exists(QStringLiteral("resources"))) {
        AppInfo.ResourcesPath = moduleFolder.filePath(QStringLiteral("resources"));
    }
    if (moduleFolder.exists(QStringLiteral("resourcesImg"))) {
        AppInfo.ResourcesImgPath = moduleFolder.filePath(QStringLiteral("resourcesImg"));
    }
}

// The first start after an update begins with an empty browser cache.
void ClearCacheAfterUpdate() {
    try {
        if (TRegInfo::IsRunAfterUpdate()) {
            TRegInfo::DeleteUpdate();
            TCommonClass::DeleteFolder(AppInfo.CachePath);
        }
    } catch (const std::exception& error) {
        LogStartEvent(QStringLiteral("Delete Cache Error > ") + ErrorText(error));
    }
}

std::unique_ptr<TCefRuntime> StartBrowserRuntime(std::future<std::optional<TIEProxyConfig>>& proxy,
                                                 std::future<QString>& systemInfo,
                                                 std::future<TDeviceIdentity>& identity) {
    ChromiumInfo = new TChromiumInfo();
    Main = new TMain(systemInfo.get(), identity.get());
    TCefRuntimeSettings settings;
    settings.CachePath = AppInfo.CachePath;
    settings.UserDataPath = AppInfo.UserDataPath;
    settings.UserAgent = QString::fromLatin1(NemrixUserAgent);
    settings.RemoteDebuggingPort = ReadRemoteDebuggingPort();
    auto runtime = std::make_unique<TCefRuntime>(
        settings, OnBeforeCommandLineProcessing(ProductInstallInfo.Lang, proxy.get()));
    ChromiumInfo->RegisterSchemeHandlers(runtime->Profile());
    ChromiumInfo->RegisterDownloads(runtime->Profile());
    Main->SetBrowserProfile(runtime->Profile());
    return runtime;
}

// A stop request (SIGTERM, the end of the desktop session) ends the message loop as the end of a
// session does: the controller shuts down what the main window set up, no launcher follows.
void QuitOnTerminationRequest(QApplication& application) {
    const int fd = platform::terminationRequestFd();
    if (fd < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] {
        platform::acknowledgeTerminationRequest();
        if (Main) {
            Main->WMQueryEndSession();
        }
        QCoreApplication::quit();
    });
}

using TProcessSearch = std::future<std::vector<pid_t>>;

// The processes running this program, searched on a worker thread beside the browser runtime's
// start; only the first instance acts on the result.
TProcessSearch SearchStaleInstances() {
    return std::async(std::launch::async, [] {
        return platform::process::findByExecutable(platform::process::ownExecutable());
    });
}

int RunFirstInstance(QApplication& application, TProcessSearch& staleInstances) {
    try {
        TCommonClass::TerminateFirstRunning(staleInstances.get(), 1000);
    } catch (const std::exception&) {
        // Ending a stale instance is best effort.
    }
    QApplication::setApplicationDisplayName(QStringLiteral("제플로 메신저"));
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQtTranslations();
    QuitOnTerminationRequest(application);
    TMainDataModuleHost dataModuleHost;
    DmMain = new TDmMain(dataModuleHost);
    TMainFormHost formHost;
    FrmNemrix = new TFrmNemrix();
    FrmNemrix->SetController(&formHost);
    // The end of the main window's creation starts the opening.
    DmMain->SetMainWindow(FrmNemrix);
    DmMain->TimerDirectLogin.start();
    const int exitCode = QApplication::exec();
    delete FrmNemrix;
    FrmNemrix = nullptr;
    delete DmMain;
    DmMain = nullptr;
    return exitCode;
}

// The modules' start and end bracket everything else the program does; they end in the
// reverse order of their start.
class TClientModules {
public:
    TClientModules() { InitializeMainModule(); }
    ~TClientModules() {
        FinalizeMainModule();
        FinalizeGlobal();
    }
    TClientModules(const TClientModules&) = delete;
    TClientModules& operator=(const TClientModules&) = delete;
};

}  // namespace

std::optional<int> ReadRemoteDebuggingPort() {
    try {
        const auto key = platform::registry::Key::open(platform::registry::Root::LocalMachine,
                                                       "Software\\Zephlor", false);
        if (key && key->readDword("RemoteDebugging").value_or(0) != 0) {
            return RemoteDebuggingDefaultPort;
        }
    } catch (const platform::registry::RegistryError& error) {
        LogStartEvent(QStringLiteral("RemoteDebugging Error > ") + ErrorText(error));
    }
    return std::nullopt;
}

int NemrixFirstStart(int argc, char** argv, platform::InstanceLock& instanceLock) {
    // Before any thread of ours exists: see ReserveRuntimeEnvironment.
    ReserveRuntimeEnvironment();
    // Asked at once, to run beside the rest of the start: the desktop's proxy settings (from a
    // helper program) and the hives opened.
    auto proxyConfig = std::async(std::launch::async, &TCommonClass::GetIEProxyConfig);
    auto hives = std::async(std::launch::async, &platform::registry::openExistingHives);
    // The font configuration is the process's own, read once by whichever thread asks first: read
    // here, it is ready before the browser runtime's start asks for it on this thread.
    auto fontConfiguration = std::async(std::launch::async, &platform::fonts::loadConfiguration);
    // The engine's dump of its start parameters is for its developers; QT_LOGGING_RULES can
    // still ask for it.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    OnRegisterCustomSchemes();
    QApplication application(argc, argv);
    // The same once the application object has loaded its plug-ins (the user lookup loads
    // libraries of its own): the system information (for the start's log line only) and the
    // machine's identity (for the settings).
    auto systemInfo = std::async(std::launch::async, &TMain::GetSystemInfoToString);
    auto deviceIdentity = std::async(std::launch::async, [] { return ReadDeviceIdentity(); });
    std::unique_ptr<TCefRuntime> runtime;  // shut down after everything else
    TClientModules modules;

    LogStartEvent(StartLogStart);
    if (const std::string note = platform::folders::privateRuntimeNote(); !note.empty()) {
        LogStartEvent(QStringLiteral("Private runtime folder: ") + QString::fromStdString(note));
    }
    FillAppInfo(TAppProgram::Client);
    // The buses for the session-lock watch, connected while the next steps run.
    auto buses = std::async(std::launch::async, &platform::session::LockWatch::ConnectBuses);
    ApplyDevelopmentLayout();
    ClearCacheAfterUpdate();
    // Work that needs no window, done while the runtime starts.
    TSkinArtPreload skinArt;
    const auto fonts = std::async(std::launch::async, &TFrmNemrix::WarmUpFonts);
    TProcessSearch staleInstances = SearchStaleInstances();
    try {
        runtime = StartBrowserRuntime(proxyConfig, systemInfo, deviceIdentity);
    } catch (const std::exception& error) {
        LogStartEvent(QStringLiteral("Setting Error > ") + ErrorText(error));
    }

    LogStartEvent(StartLogDuplCheck);
    const int exitCode = RunFirstInstance(application, staleInstances);
    instanceLock.release();
    return exitCode;
}

/*
 * Runs one launcher process from the command line to the exit code. LauncherMain prepares the
 * application, the instance lock, the application data and the folders, then classifies the
 * arguments. Setup, restart and kill run straight through with blocking pauses and no event loop,
 * while an update run or an invalid call goes to RunWindow, which opens a window and stays in the
 * event loop until something quits it. The update itself is driven by TUpdateChain, which borrows
 * the window and reports back through two callbacks.
 */
#include "uLauncherMain.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QSessionManager>
#include <QThread>
#include <QTimer>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "InstanceLock.h"
#include "Registry.h"
#include "SpecialFolders.h"
#include "uCommon_files.h"
#include "uCommon_folders.h"
#include "uCommon_process.h"
#include "uCommon_window.h"
#include "uFrmLaucher.h"
#include "uGlobal.h"
#include "uLauncherClient.h"
#include "uLauncherCommandLine.h"
#include "uLauncherTexts.h"
#include "uLogRetention.h"
#include "uPlugin_lang.h"
#include "uQtTranslations.h"
#include "uToolkitSwitches.h"
#include "uUpdateWorkFolder.h"

namespace {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

// Blocks the calling thread, which suits the single switches because they have no event loop to
// keep alive. The time goes through LauncherInterval, so the timer scale shortens it too.
void Pause(int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(LauncherInterval(milliseconds)));
}

// A failed start is only logged; the switch that asked for it still runs to its end.
void StartClientLogged(const QString& installFolder) {
    QString error;
    if (StartClient(installFolder, {}, error) != TClientStart::Started) {
        LogEvent("StartMainProgram Error : " + error);
    }
}

// The three single switches. A launcher that would refuse to start the client leaves a running
// one alone rather than stop it for good.
void RunSwitch(TLauncherCall call, const QString& installFolder) {
    // Kill starts nothing afterwards, so it skips this test and works even where a start would be
    // refused.
    if (call != TLauncherCall::Kill && ClientStartRefused()) {
        LogEvent(ClientRefusedLogLine());
        TCommonClass::ShowMessageBox(ClientRefusedText(), LauncherText(1000),
                                     MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
        return;
    }
    if (call == TLauncherCall::Setup) {
        Pause(1000);
        StartClientLogged(installFolder);
        Pause(500);
        return;
    }
    if (call == TLauncherCall::Restart) {
        Pause(1000);
        // The running client has to be stopped before the new start, with a pause between the two.
        const TTerminateResult stopped = StopClient(installFolder);
        LogEvent(QStringLiteral("Check Main : /restart : %1 : %2")
                     .arg(stopped.ProcessId)
                     .arg(static_cast<int>(stopped.Result)));
        Pause(500);
        StartClientLogged(installFolder);
        Pause(500);
        return;
    }
    const TTerminateResult stopped = StopClient(installFolder);
    LogEvent(QStringLiteral("Check Main : /kill : %1 : %2 : %3")
                 .arg(stopped.ProcessId)
                 .arg(stopped.ProcessId > 0 ? stopped.ProcessId : 0)
                 .arg(static_cast<int>(stopped.Result)));
    Pause(500);
}

// The installation's language, when its language file exists.
void GetRegCommonInfo() {
    LogEvent(QStringLiteral("GetRegCommonInfo"));
    QString installLang;
    try {
        namespace reg = platform::registry;
        const auto key = reg::Key::open(reg::Root::CurrentUser, "Software\\Zephlor", true);
        const QString code = QString::fromStdString(key->readString("InstallLang").value_or(""));
        // Both tests must pass. A missing value reads as an empty code, and a valid code without
        // its file leaves installLang empty, so the language file is not changed.
        if (IsValidLangCode(code) && QFileInfo::exists(PluginLangFilePath(code))) {
            installLang = code;
        }
    } catch (const std::exception& failure) {
        // A registry failure costs only the language choice; the run goes on with an empty
        // installLang.
        LogEvent("GetRegCommonInfo Error : " + QString::fromUtf8(failure.what()));
    }
    LogEvent("InstallLang : " + installLang);
    if (!installLang.isEmpty()) {
        SetPluginLangFile(PluginLangFilePath(installLang));
    }
}

// Queued rather than called directly, because RunWindow can get here before exec() has started,
// when quit() would have no effect. The lambda copies both strings since the caller's are gone by
// the time it runs.
void ShowStopBoxAndQuit(const QString& caption, const QString& text) {
    QMetaObject::invokeMethod(
        qApp,
        [caption, text] {
            TCommonClass::ShowMessageBox(text, caption, MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
            QApplication::quit();
        },
        Qt::QueuedConnection);
}

QString InvalidParamInfo(const QStringList& allArguments) {
    QString text = QStringLiteral("Invalid Param Info : ");
    for (const QString& argument : allArguments) {
        text += argument + "\r\n";
    }
    return text;
}

// Every exception that reaches the application is logged rather than ending the program.
class TLauncherApplication : public QApplication {
public:
    using QApplication::QApplication;
    // Returning false tells Qt that the event was not handled, and the event loop carries on. Only
    // exceptions derived from std::exception are caught here.
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& failure) {
            LogEvent("Application Exception : " + QString::fromUtf8(failure.what()));
            return false;
        }
    }
};

// An update run or the invalid-parameter box, in the launcher's window; the exit code.
int RunWindow(const TLauncherCommand& command, const QStringList& allArguments,
              const QString& installFolder) {
    TFrmLaucher window;
    // Declared after the window so that it is destroyed first if an exception unwinds this
    // function: the chain keeps a reference to the window.
    std::unique_ptr<TUpdateChain> chain;
    // The installation's language first: the invalid-parameter box speaks it too.
    GetRegCommonInfo();
    window.SetTexts();
    if (command.Call == TLauncherCall::Invalid) {
        LogEvent(InvalidParamInfo(allArguments));
        ShowStopBoxAndQuit(LauncherText(1000), LauncherText(1236) + "\r\n" + LauncherText(1237) +
                                                   "\r\n\r\n" + LauncherText(1238));
    } else {
        const TUpdateArgs& args = command.Update;
        QString workFolderError;
        // An empty result means failure, with the reason in workFolderError. It is tested only
        // further down, after the start lines are in the log.
        const QString workFolder = MakeUpdateWorkFolder(args.Mode, workFolderError);
        window.ShowWaitPage();
        LogEvent(QStringLiteral("Start Run"));
        LogEvent(QStringLiteral("Opt : %1 : %2 : %3 : %4 : %5 : %6")
                     .arg(args.Mode, args.InstallVer, args.NewInstallVer, args.CurrentCount,
                          args.MustCount, installFolder));
        LogEvent("Update : " + args.UpdateUrl);
        // A value here is an error text. Failing to clear old logs does not hold up the update.
        if (const auto failure = DeleteOldLogFiles(AppInfo.DocumentsPath + AppInfo.LogSubFolder,
                                                   QDate::currentDate())) {
            LogEvent("DeleteUserLog Error : " + *failure);
        }
        if (workFolder.isEmpty()) {
            // Nothing is stopped yet: the run ends before it begins; the log says why.
            LogThread->Log(QStringLiteral("ERROR"), "WorkFolder Error : " + workFolderError);
            ShowStopBoxAndQuit(LauncherText(1000),
                               LauncherText(1237) + "\r\n\r\n" + LauncherText(1238));
        } else {
            chain =
                std::make_unique<TUpdateChain>(args, installFolder, workFolder, window,
                                               ShowStopBoxAndQuit, [] { QApplication::quit(); });
            // Start only sets a timer, so the first step runs inside exec() below, after the
            // connections have been made.
            chain->Start();
        }
    }
    // Closing the window (the cancel label) ends the run without restarting the client.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, [&window](QSessionManager&) {
        LogEvent(QStringLiteral("WMQueryEndSession"));
        window.close();
    });
    // Needed because quitting on the last closed window is switched off in LauncherMain; without
    // this connection a closed window would leave the event loop running.
    QObject::connect(&window, &TFrmLaucher::Closed, qApp, &QApplication::quit);
    const int exitCode = QApplication::exec();
    // The chain goes while the window still exists: aborting a download in its destructor can
    // still send status and progress to the window.
    chain.reset();
    return exitCode;
}

}  // namespace

int LauncherMain(int argc, char** argv) {
    // Only the launcher's own switches; Qt's never come from whoever starts it.
    static constexpr std::string_view OwnSwitches[] = {"-o", "-i", "-v", "-c", "-m", "-p"};
    // Must come before the application object, which reads argc and argv for Qt's own switches.
    // The dropped words are kept so that they can be logged below.
    const std::vector<std::string> ignored = DropToolkitSwitches(argc, argv, OwnSwitches);
    TLauncherApplication application(argc, argv);
    // Held until this function returns, so the lock covers the whole run. A second launcher leaves
    // at once with 0 and writes no log line here.
    platform::InstanceLock instance("Zephlor_Launcher");
    if (instance.state() != platform::InstanceLock::State::First) {
        return 0;
    }
    QApplication::setApplicationName(QStringLiteral("launcher for NemrixWin"));
    // The run ends through explicit quit() calls. Otherwise closing a message box while the main
    // window is hidden could end it early.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQtTranslations();
    FillAppInfo(TAppProgram::Launcher);

    const QStringList allArguments = QApplication::arguments();
    // Drops the program path, so the logged count and the classifier see only real arguments; the
    // invalid-parameter log line still uses the full list.
    const QStringList arguments = allArguments.mid(1);
    LogEvent(QStringLiteral("===== Start ===== (%1)").arg(arguments.size()));
    for (const std::string& word : ignored) {
        LogEvent("Ignored : " + QString::fromStdString(word));
    }
    if (const std::string note = platform::folders::privateRuntimeNote(); !note.empty()) {
        LogEvent(QStringLiteral("Private runtime folder: ") + QString::fromStdString(note));
    }
    for (const QString& folder :
         {AppInfo.LocalAppDataPath, AppInfo.LocalAppDataPath + "tmp", AppInfo.CommonAppDataPath}) {
        TCommonClass::ForceDirectoriesSafe(folder);
    }
    MakeUpdateFolder(AppInfo.CommonAppDataPath);
    const QString installFolder = AppInfo.ExePath;
    const TLauncherCommand command = ClassifyLauncherCommand(arguments);
    int exitCode = 0;
    // These two need the window and its event loop. The other calls leave the exit code at 0,
    // whatever their outcome.
    if (command.Call == TLauncherCall::UpdateRun || command.Call == TLauncherCall::Invalid) {
        exitCode = RunWindow(command, allArguments, installFolder);
    } else if (command.Call == TLauncherCall::IgnoredSingle) {
        Pause(500);
    } else {
        RunSwitch(command.Call, installFolder);
    }
    // The last line of every start, with a window or without.
    LogEvent(QStringLiteral("===== End ====="));
    FinalizeGlobal();
    return exitCode;
}

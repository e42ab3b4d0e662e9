/*
 * Starts, stops and watches the server and viewer parts of a remote-control plug-in through its
 * library, its programs, its viewer window and its service entry. A start first stops what ran
 * before, then loads the library from the part's folder, calls its start function and records the
 * session in the shared Rovinta state once that call succeeds. Posted commands change the same
 * state through RovintaOnCommand. RovintaCheck compares it with the real processes and windows and
 * stops both parts when the watch rules ask for it. Stops clear the running flags before anything
 * else and may report the end to the page.
 */
#include "uPlugin_Rovinta.h"

#include "CodePage.h"
#include "DesktopWindows.h"
#include "Process.h"
#include "Registry.h"
#include "SharedLibrary.h"
#include "TrustedFile.h"
#include "WindowCommands.h"
#include "uCommon_folders.h"
#include "uCommon_process.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uPageCallbacks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEnginePage>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <thread>

// Mode names the part started last: 1 the server, 2 the viewer. A start sets it to 0 until it
// succeeds; a stop leaves it alone and clears only the flags.
TRovintaState Rovinta;

namespace {

const QString ServerProgram = QStringLiteral("RovintaServer");
const QString ViewerProgram = QStringLiteral("RovintaViewer");
const QString LibraryName = QStringLiteral("libRovinta.so");
const QString ViewerWindowClass = QStringLiteral("RovintaViewer");
constexpr char ServiceKey[] = "System\\CurrentControlSet\\Services\\RovintaPluginServer";

using TStartServer = std::int32_t (*)(const char*, const char*, const char*, std::int32_t,
                                      std::int32_t, const char*, const char*, std::int32_t,
                                      std::int32_t, std::int32_t, char*);
using TStartViewer = std::int32_t (*)(const char*, const char*, const char*, std::int32_t,
                                      std::int32_t, const char*, const char*, std::int32_t, char*);

void Log(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

void Wait(int ms) {
    // The plug-in's waits hold the main thread, as its start and stop expect.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

QString ProgramPath(const QString& folder, const QString& program) {
    return QDir(folder).filePath(program);
}

// A process of the program, whoever runs it: the server may run as a system service.
std::optional<qint64> RunningProcess(const QString& program) {
    const std::vector<pid_t> running =
        platform::process::findByExecutableOfAnyUser(QFile::encodeName(program).toStdString());
    if (running.empty()) {
        return std::nullopt;
    }
    // With several processes the first one found stands for all; callers only log the id or test
    // whether there is one.
    return running.front();
}

// Takes the first window of the viewer's class. The result is also empty when the desktop's
// windows cannot be listed.
std::optional<quint64> ViewerWindow() {
    const auto windows = platform::display::makeX11DesktopWindows()->List();
    if (!windows) {
        return std::nullopt;
    }
    for (const auto& window : *windows) {
        if (QString::fromStdString(window.className) == ViewerWindowClass) {
            return window.id;
        }
    }
    return std::nullopt;
}

// 8-bit text for the library, in the code page the plug-in speaks.
std::string Narrow(const QString& text) {
    return platform::codepage::fromUtf8(text.toStdString());
}

// The part's folder in a zero-ended 260-byte buffer, cut to 259 bytes.
std::array<char, 260> FolderBuffer(const QString& folder) {
    // The braces fill the buffer with zeros, so whatever follows the copied bytes ends the text.
    std::array<char, 260> buffer{};
    const std::string bytes = Narrow(folder);
    std::memcpy(buffer.data(), bytes.data(), std::min(bytes.size(), buffer.size() - 1));
    return buffer;
}

// True is passed as -1, with all bits set, not as 1.
std::int32_t Flag(bool value) {
    return value ? -1 : 0;
}

// The plug-in's library of folder, when it may be loaded (see TrustedFile.h).
std::unique_ptr<platform::SharedLibrary> LoadLibrary(const QString& folder, const QString& caller) {
    const std::string path = QFile::encodeName(ProgramPath(folder, LibraryName)).toStdString();
    std::string why;
    // The check has to precede the opening, since loading a library already runs its
    // initialisation code.
    if (!platform::files::isTrustedExecutable(path, &why)) {
        Log(caller + QStringLiteral(" LoadLibrary Failed : ") + QString::fromStdString(why));
        return nullptr;
    }
    auto library = platform::SharedLibrary::open(path, &why);
    if (!library) {
        Log(caller + QStringLiteral(" LoadLibrary Failed : ") + QString::fromStdString(why));
    }
    return library;
}

// Without a main window the event is dropped, with no log line.
void CallPage(const QString& function, const QString& id, const QString& tag, qint64 event) {
    if (Main) {
        Main->RunMainFrameScript(
            BuildPageCallback(function, {TJsArg(id), TJsArg(tag), TJsArg(event)}));
    }
}

// Both stops are forced, so the page hears of each part that was flagged as running and has an id.
void StopBoth(const QString& caller) {
    RovintaStopServer(caller, RovintaServerFolder(), true);
    RovintaStopViewer(caller, RovintaViewerFolder(), true);
}

// The ending of the viewer's program by its path, logged with the step's number.
void EndViewerProgram(const QString& program, const QString& step) {
    const TTerminateResult result = TCommonClass::TerminateProcessByName(program, 500);
    Log(QStringLiteral("RovintaStopViewer OK ") + step + QStringLiteral(" : ") + Rovinta.ViewerId +
        QStringLiteral(" : ") + QString::number(result.ProcessId) + QStringLiteral(" : ") +
        QString::number(static_cast<int>(result.Result)));
}

// Goes in steps: a close command, 2 seconds of waiting, a second command if a viewer window is
// still there. Only a forced close then waits 2 more seconds and ends the program itself. The main
// thread is thus held for about 2 seconds unforced and 4 seconds at the worst.
void CloseViewerWindow(quint64 window, const QString& program, bool forced) {
    Log(QStringLiteral("RovintaStopViewer OK : ") + Rovinta.ViewerId + QStringLiteral(" : ") +
        QString::number(window));
    platform::display::postCommand(window, RovintaViewerCloseCommand);
    Log(QStringLiteral("RovintaStopViewer OK 1 : ") + Rovinta.ViewerId);
    Wait(2000);
    // Looks for any window of the viewer's class, not for this window's id.
    if (!ViewerWindow()) {
        return;
    }
    platform::display::postCommand(window, RovintaViewerCloseCommand);
    Log(QStringLiteral("RovintaStopViewer OK 2 : ") + Rovinta.ViewerId);
    if (!forced) {
        return;
    }
    Wait(2000);
    if (ViewerWindow()) {
        EndViewerProgram(program, QStringLiteral("3"));
    }
}

}  // namespace

QString RovintaServerFolder() {
    // ExePath is joined without a separator, so it must end in a slash. The cleaned form matters
    // too: RovintaCheckServiceInfo compares a path built from the server folder exactly with the
    // service entry.
    return QDir::cleanPath(AppInfo.ExePath + QStringLiteral("plugin/Rovinta/PluginServer"));
}

QString RovintaViewerFolder() {
    return QDir::cleanPath(AppInfo.ExePath + QStringLiteral("plugin/Rovinta/PluginViewer"));
}

// Returns true once the library's start function has answered with something other than 0. The
// early returns leave Mode at 0 and ServerId and ServerTag empty, so no session looks started.
bool RovintaStartServer(const QString& caller, const TRovintaStartTexts& texts,
                        const TRovintaServers& servers, const QString& serverFolder,
                        const QString& windowClassName, bool option1, bool option2, bool option3) {
    Log(QStringLiteral("RovintaStartServer Call : ") + caller + " : " + texts.First + " : " +
        servers.MainServerIP + " : From - " + texts.Third + " : " +
        RovintaBoolText(Rovinta.ServerRunning));
    bool result = false;
    try {
        // Done before the stop and start, so that the service entry already points to this
        // folder's program; the result is not needed here.
        RovintaCheckServiceInfo(serverFolder);
        Wait(100);
        // Cleared before the stops below: with an empty ServerId RovintaStopServer does not report
        // an end to the page for the session being replaced. If this start fails, Mode 0 also
        // makes RovintaOnCommand ignore late events.
        Rovinta.Mode = 0;
        Rovinta.ServerId.clear();
        Rovinta.ServerTag.clear();
        RovintaStopServer(QStringLiteral("RovintaStartServer"), serverFolder, true);
        // Unforced: the viewer's window is asked to close, but its program is not ended and the
        // page is not told.
        RovintaStopViewer(QStringLiteral("RovintaStartServer"), RovintaViewerFolder(), false);
        Wait(1000);
        // Held until the function returns, because the start pointer below leads into this
        // library.
        const auto library = LoadLibrary(serverFolder, QStringLiteral("RovintaStartServer"));
        if (!library) {
            return false;
        }
        std::string missing;
        TStartServer start = nullptr;
        library->bind(start, "StartRovintaServer", missing);
        if (!start) {
            return false;
        }
        std::array<char, 260> folder = FolderBuffer(serverFolder);
        // The narrowed texts are temporaries that live until this call ends, so their pointers are
        // valid only during it. The three options go in reverse order: option3, option2, option1.
        const std::int32_t started = start(
            Narrow(texts.First).c_str(), Narrow(texts.Second).c_str(),
            Narrow(servers.MainServerIP).c_str(), servers.MainServerPort, servers.RelayServerPort,
            Narrow(texts.Third).c_str(), Narrow(windowClassName).c_str(), Flag(option3),
            Flag(option2), Flag(option1), folder.data());
        if (started == 0) {
            Log(QStringLiteral("RovintaStartServer Call Fail : ") + texts.First + " : " +
                servers.MainServerIP);
            return false;
        }
        result = true;
        Rovinta.Mode = 1;
        Rovinta.ServerId = texts.First;
        // The fourth text is not passed to the library; it is kept to be handed back to the page
        // with each event.
        Rovinta.ServerTag = texts.Fourth;
        // Makes the watchdog count anew. Its 40-minute limit can apply only after it has seen this
        // session's server process at least once.
        Rovinta.WatchStart = {};
        Rovinta.ServerRunning = true;
        Log(QStringLiteral("RovintaStartServer Call OK : ") + texts.First + " : " +
            servers.MainServerIP + " : " + RovintaBoolText(true));
    } catch (const std::exception& error) {
        Log(QStringLiteral("RovintaStartServer Call Error : ") + QString::fromUtf8(error.what()));
    }
    return result;
}

// Works like RovintaStartServer with the parts swapped, a single option and no check of the
// service entry.
bool RovintaStartViewer(const QString& caller, const TRovintaStartTexts& texts,
                        const TRovintaServers& servers, const QString& viewerFolder,
                        const QString& windowClassName, bool option) {
    Log(QStringLiteral("RovintaStartViewer Call : ") + caller + " : " + texts.First + " : " +
        servers.MainServerIP + ", To - " + texts.Third + " : " +
        RovintaBoolText(Rovinta.ViewerRunning));
    bool result = false;
    try {
        Rovinta.Mode = 0;
        Rovinta.ViewerId.clear();
        // An empty ViewerId keeps the forced RovintaStopViewer below from telling the page that
        // the old session ended.
        Rovinta.ViewerTag.clear();
        // Unforced, this only clears the server's flags; a server program that still runs is left
        // alone.
        RovintaStopServer(QStringLiteral("RovintaStartViewer"), RovintaServerFolder(), false);
        // Forced, so an old viewer that ignores both close commands is ended by its program path
        // before the new one starts.
        RovintaStopViewer(QStringLiteral("RovintaStartViewer"), viewerFolder, true);
        Wait(1000);
        const auto library = LoadLibrary(viewerFolder, QStringLiteral("RovintaStartViewer"));
        if (!library) {
            return false;
        }
        std::string missing;
        TStartViewer start = nullptr;
        library->bind(start, "StartRovintaViewer", missing);
        if (!start) {
            return false;
        }
        std::array<char, 260> folder = FolderBuffer(viewerFolder);
        const std::int32_t started =
            start(Narrow(texts.First).c_str(), Narrow(texts.Second).c_str(),
                  Narrow(servers.MainServerIP).c_str(), servers.MainServerPort,
                  servers.RelayServerPort, Narrow(texts.Third).c_str(),
                  Narrow(windowClassName).c_str(), Flag(option), folder.data());
        if (started == 0) {
            Log(QStringLiteral("RovintaStartViewer Call Fail : ") + texts.First + " : " +
                servers.MainServerIP);
            return false;
        }
        result = true;
        // Mode 2 sends later events to the page's viewer function, with the id and tag kept here.
        Rovinta.Mode = 2;
        Rovinta.ViewerId = texts.First;
        Rovinta.ViewerTag = texts.Fourth;
        Rovinta.WatchStart = {};
        Rovinta.ViewerRunning = true;
        Log(QStringLiteral("RovintaStartViewer Call OK : ") + texts.First + " : " +
            servers.MainServerIP + " : " + RovintaBoolText(true));
    } catch (const std::exception& error) {
        Log(QStringLiteral("RovintaStartViewer Call Error : ") + QString::fromUtf8(error.what()));
    }
    return result;
}

// Unforced, it clears the flags and returns false. Forced, it looks for the server's process even
// when the flag is off, and runs the program with /stop if it finds one. True then means that the
// part was flagged as running or that the /stop run was started; whether the server has ended is
// not checked here.
bool RovintaStopServer(const QString& caller, const QString& serverFolder, bool forced) {
    Log(QStringLiteral("RovintaStopServer : ") + caller + " : " + Rovinta.ServerId + " : " +
        RovintaBoolText(Rovinta.ServerRunning) + " : " + RovintaBoolText(forced));
    // Read before the flag is cleared, as the result and the page callback both depend on the old
    // value.
    const bool wasRunning = Rovinta.ServerRunning;
    Rovinta.ServerRunning = false;
    Rovinta.RemoteControl = false;
    // The flag alone does not decide: any program of the display can post the plug-in's "ended"
    // event, which clears it while the server still runs.
    if (!forced) {
        return false;
    }
    // A stop was carried out when a part had been started or its program still ran.
    bool result = wasRunning;
    try {
        const QString program = ProgramPath(serverFolder, ServerProgram);
        std::string why;
        const std::optional<qint64> running =
            QFileInfo::exists(program) ? RunningProcess(program) : std::nullopt;
        if (running) {
            Log(QStringLiteral("RovintaStopServer OK : ") + Rovinta.ServerId + " : " +
                QString::number(*running));
            // The program file is checked before it is run; a refusal becomes an exception, so it
            // is logged and the stop returns false.
            if (!platform::files::isTrustedExecutable(QFile::encodeName(program).toStdString(),
                                                      &why)) {
                throw std::runtime_error(why);
            }
            if (!platform::process::start({QFile::encodeName(program).toStdString(), {"/stop"}},
                                          &why)) {
                throw std::runtime_error(why);
            }
            result = true;
        }
    } catch (const std::exception& error) {
        Log(QStringLiteral("RovintaStopServer Error : ") + QString::fromUtf8(error.what()));
        result = false;
    }
    // Depends only on the old flag and the id, so the page is told of the end even when the /stop
    // run failed.
    if (wasRunning && !Rovinta.ServerId.isEmpty()) {
        CallPage(QStringLiteral("onRovintaServerEvent"), Rovinta.ServerId, Rovinta.ServerTag,
                 reRemoteControlEnded);
    }
    return result;
}

// Unlike the server's stop, an unforced call still acts: it posts close commands to the viewer's
// window, but neither ends the program nor tells the page. The result is true even when nothing
// ran; only an exception makes it false.
bool RovintaStopViewer(const QString& caller, const QString& viewerFolder, bool forced) {
    Log(QStringLiteral("RovintaStopViewer : ") + caller + " : " + Rovinta.ViewerId + " : " +
        RovintaBoolText(Rovinta.ViewerRunning) + " : " + RovintaBoolText(forced));
    const bool wasRunning = Rovinta.ViewerRunning;
    Rovinta.ViewerRunning = false;
    Rovinta.RemoteControl = false;
    bool result = true;
    try {
        const QString program = ProgramPath(viewerFolder, ViewerProgram);
        // Without the program file no window or process is looked for, but the flags are cleared
        // and the page is told all the same.
        if (QFileInfo::exists(program)) {
            if (const std::optional<quint64> window = ViewerWindow()) {
                CloseViewerWindow(*window, program, forced);
            } else if (forced && RunningProcess(program)) {
                // A viewer process without a window cannot receive the close command, so a forced
                // stop ends it at once.
                EndViewerProgram(program, QStringLiteral("4"));
            }
        }
    } catch (const std::exception& error) {
        Log(QStringLiteral("RovintaStopViewer Error : ") + QString::fromUtf8(error.what()));
        result = false;
    }
    if (forced && wasRunning && !Rovinta.ViewerId.isEmpty()) {
        CallPage(QStringLiteral("onRovintaViewerEvent"), Rovinta.ViewerId, Rovinta.ViewerTag,
                 reRemoteControlEnded);
    }
    return result;
}

// Needs all three: the program file, a process of it and the running flag. A server that runs as a
// service while the flag is off therefore counts as not in use.
bool RovintaServerInUse(const QString& serverFolder) {
    try {
        const QString program = ProgramPath(serverFolder, ServerProgram);
        if (!QFileInfo::exists(program) || !RunningProcess(program) || !Rovinta.ServerRunning) {
            return false;
        }
        Log(QStringLiteral("RovintaServerInUse : ") + Rovinta.ServerId + " : " +
            RovintaBoolText(Rovinta.ServerRunning));
        return true;
    } catch (const std::exception& error) {
        Log(QStringLiteral("RovintaServerInUse Error : ") + QString::fromUtf8(error.what()));
        return false;
    }
}

// Goes by the viewer's window, not its process. The flag is tested first, which spares the listing
// of the desktop's windows when no viewer was started.
bool RovintaViewerInUse() {
    if (!Rovinta.ViewerRunning) {
        return false;
    }
    try {
        if (!ViewerWindow()) {
            return false;
        }
        Log(QStringLiteral("RovintaViewerInUse : ") + Rovinta.ServerId + " : " +
            RovintaBoolText(Rovinta.ViewerRunning));
        return true;
    } catch (const std::exception& error) {
        Log(QStringLiteral("RovintaViewerInUse Error : ") + QString::fromUtf8(error.what()));
        return false;
    }
}

// Returns true only when ImagePath was written. With a matching path and a Start of 4, Start
// becomes 3 (manual) and the result is still false.
bool RovintaCheckServiceInfo(const QString& serverFolder) {
    const QString expected = RovintaExpectedImagePath(serverFolder);
    Log(QStringLiteral("RovintaCheckServiceInfo : ImagePath : ") + expected);
    bool rewritten = false;
    try {
        auto key = platform::registry::Key::open(platform::registry::Root::LocalMachine, ServiceKey,
                                                 false);
        if (!key) {
            throw std::runtime_error("the service key does not exist");
        }
        const auto imagePath = key->readString("ImagePath");
        const auto start = key->readDword("Start");
        // Both values must be there before anything is written; an incomplete entry is logged and
        // left as it is.
        if (!imagePath || !start) {
            throw std::runtime_error("the service key lacks ImagePath or Start");
        }
        const QString image = QString::fromStdString(*imagePath);
        const QString values = QStringLiteral("RegImagePath : ") + image +
                               QStringLiteral(", RegStart : ") + QString::number(*start);
        const TRovintaServiceFix fix = RovintaServiceFix(image, int(*start), expected);
        // Without write access the values found are only logged, and the caller gets false.
        if (!platform::registry::isHiveWritable(platform::registry::Root::LocalMachine)) {
            Log(QStringLiteral("RovintaCheckServiceInfo : ReadOnly : ") + values);
            return false;
        }
        Log(QStringLiteral("RovintaCheckServiceInfo : ") + values);
        if (fix.WriteImagePath) {
            key->writeString("ImagePath", expected.toStdString());
            // Set right after the write, so the result stays true if writing Start below throws.
            rewritten = true;
        }
        if (fix.WriteManualStart) {
            key->writeDword("Start", 3);
        }
    } catch (const std::exception& error) {
        Log(QStringLiteral("RovintaCheckServiceInfo Error : ") + QString::fromUtf8(error.what()));
    }
    return rewritten;
}

void RovintaDeleteAppData() {
    // The plug-in keeps its settings in a folder of its own, beside the product's.
    const QDir folder(TCommonClass::GetCommonAppDataFolder() + QStringLiteral("/RovintaPlugin"));
    for (const char* name : {"conf.bin", "vconf.bin"}) {
        const QString file = folder.filePath(QLatin1String(name));
        // A file that does not exist is no error, and one that cannot be deleted is logged without
        // keeping the other from being tried.
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            Log(QStringLiteral("RovintaDeleteAppData Error : cannot delete ") + file);
        }
    }
}

// Gathers the facts about the watched part, lets RovintaWatchStep decide and carries out the
// result. Nothing is looked up while neither running flag is set.
void RovintaCheck() {
    TRovintaWatchProbe probe;
    switch (RovintaWatchedPart(Rovinta)) {
        case TRovintaPart::None:
            return;
        case TRovintaPart::Server:
            probe.ProgramPath = ProgramPath(RovintaServerFolder(), ServerProgram);
            probe.ProgramExists = QFileInfo::exists(probe.ProgramPath);
            probe.ProcessId =
                probe.ProgramExists ? RunningProcess(probe.ProgramPath) : std::nullopt;
            break;
        case TRovintaPart::Viewer:
            probe.ProgramPath = ProgramPath(RovintaViewerFolder(), ViewerProgram);
            probe.ProgramExists = QFileInfo::exists(probe.ProgramPath);
            if (probe.ProgramExists) {
                probe.ViewerWindow = ViewerWindow();
                // With a window present the viewer counts as running, so the process search is
                // needed only without one.
                probe.ProcessId =
                    probe.ViewerWindow ? std::nullopt : RunningProcess(probe.ProgramPath);
            }
            break;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // The step does not change the state itself. The same time serves for the decision and for
    // WatchStart, so the minutes count from the moment of the first sighting.
    const TRovintaWatchOutcome outcome = RovintaWatchStep(Rovinta, probe, now);
    if (outcome.SetWatchStart) {
        Rovinta.WatchStart = now;
    }
    if (!outcome.LogLine.isEmpty()) {
        Log(outcome.LogLine);
    }
    if (!outcome.StopBothCaller.isEmpty()) {
        StopBoth(outcome.StopBothCaller);
    }
}

// Commands that are not plug-in events, and events while Mode is 0, end here without a log line.
// An end or timeout event has already cleared the running flags when the page is called, so a
// later stop finds wasRunning false and does not report the same end again.
void RovintaOnCommand(int command) {
    const std::optional<TRovintaEventOutcome> outcome = RovintaApplyEvent(Rovinta, command);
    if (!outcome) {
        return;
    }
    Log(outcome->LogLine);
    if (!outcome->PageFunction.isEmpty()) {
        CallPage(outcome->PageFunction, outcome->Id, outcome->Tag, command);
    }
}

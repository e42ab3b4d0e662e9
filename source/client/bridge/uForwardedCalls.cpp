/*
 * Carries out the calls a page forwards to the client by name. ExecuteForwardedCall finds the
 * handler through the tables of all areas, runs it and turns a standard exception into a log line.
 * The handlers here read their arguments by position through TextArg and IntArg and pass the work
 * to Main, MyInfo, the presence functions or the download host. Main is tested before a handler
 * runs, so they use it directly; ChromiumInfo is not, so the download handlers test it themselves.
 */
#include "uForwardedCalls.h"

#include "uForwardedCallTables.h"

#include "DownloadHost.h"
#include "uBridge.h"
#include "uChromiumInfo.h"
#include "uCommon_shell.h"
#include "uFrmBase.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uMainFrm.h"
#include "uPageCallbacks.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"

#include <QFileInfo>

#include <exception>
#include <iterator>
#include <variant>

namespace {

QString Caption() {
    return GetPluginLangStr(QStringLiteral("1000"), QStringLiteral("제플로 메신저"));
}

// Program and log-in state.

void Logout(const TBridgeMessage& message) {
    LogThread->Log(QStringLiteral("EVENT"),
                   QStringLiteral("ProcessMessageReceived: ") + message.Name);
    Main->StopLoginAction(false, false);
}

void ExitProgram(const TBridgeMessage& message) {
    Main->TerminateApp(message.Name);
}

void NewNotice(const TBridgeMessage&) {
    Main->ShowNewNotice(true);
}

void SetClientIP(const TBridgeMessage& message) {
    MyInfo.ClientIP = TextArg(message, 0);
}

void SetClientCode(const TBridgeMessage& message) {
    MyInfo.ClientCode = TextArg(message, 0);
}

void SetProductName(const TBridgeMessage& message) {
    MyInfo.ProductName = TextArg(message, 0);
}

void ShowBalloonTrayIcon(const TBridgeMessage& message) {
    Main->ShowBalloonTrayIcon(Caption(), TextArg(message, 0), IntArg(message, 1), 5);
}

// The page's own server connection and the presence it reports.

void SocketConnect(const TBridgeMessage&) {
    // The flag changes before the server is told, so code that reads it during the call sees the
    // connected state.
    MyInfo.IsSocketConnected = true;
    Main->SendToServerForNotifyMobile(false);
}

void SocketDisconnect(const TBridgeMessage&) {
    MyInfo.IsSocketConnected = false;
    Main->SendToServerForNotifyMobile(true);
    ClearOnlineMembers();
}

// Reports the client takes without acting on them.
void Accept(const TBridgeMessage&) {}

// Failed single attempts are merely accepted, see CoreCalls; it is the end of the attempts that
// tells the user and stops the log-in.
void SocketReconnectEnd(const TBridgeMessage&) {
    Main->ThreadMessageBox(
        Caption(),
        GetPluginLangStr(QStringLiteral("1053"), QStringLiteral("서버에 연결할 수 없습니다.")) +
            QStringLiteral("\r\n\r\n") +
            GetPluginLangStr(QStringLiteral("1051"), QStringLiteral("잠시 후 다시 시도해주세요.")));
    Main->StopLoginAction(false, false);
}

void OnlineMembers(const TBridgeMessage& message) {
    // The position of an argument decides its client kind: argument 0 is the PC list, 1 WEB, 2 IOS
    // and 3 AND. The order must stay as the page sends it. A missing argument is passed on as
    // empty text.
    static const char* const kinds[] = {"PC", "WEB", "IOS", "AND"};
    for (qsizetype i = 0; i < qsizetype(std::size(kinds)); ++i) {
        LoadOnlineMembers(TextArg(message, i), QString::fromLatin1(kinds[i]));
    }
}

void UserStatus(const TBridgeMessage& message) {
    const QString userId = TextArg(message, 0);
    const QString clientKind = TextArg(message, 1);
    const QString status = TextArg(message, 2);
    const QString statusMessage = TextArg(message, 3);
    UpdateUserStatus(userId, clientKind, status, statusMessage);
    // The report is recorded for whichever user it names, but this client's own status follows
    // only the user's PC entry; the same user's status on the web or a phone leaves it alone.
    if (userId.trimmed() == MyInfo.UserUUID && clientKind == u"PC") {
        Main->SetMyStatus(status, statusMessage);
    }
}

// Downloads of the page.

void CancelFileDownload(const TBridgeMessage& message) {
    bool number = false;
    const qint64 id = TextArg(message, 0).trimmed().toLongLong(&number);
    // The id arrives as text. The number flag keeps empty or non-numeric text from being read as
    // download 0, and -1 is ignored as well.
    if (number && id != -1 && ChromiumInfo) {
        ChromiumInfo->Downloads()->Items().CancelDownloadItem(static_cast<quint32>(id));
    }
}

// The window a page names: the main window for "app-main:0" or "NEMRIX", else an open web-view
// window.
QWidget* WindowNamed(const QString& name) {
    bool isMain = false;
    TFrmBase* form = TFrmBase::FindFormByDirectName(name, isMain);
    // isMain is filled in by the lookup and decides first; otherwise the form found is returned,
    // and callers must expect null.
    return isMain ? Main->Form() : form;
}

// Settles the folder for a group of downloads and reports it to the page under the window's name.
// An unknown window or a missing ChromiumInfo ends the call without a callback.
void StartMultiDownloadFile(const TBridgeMessage& message) {
    const QString name = TextArg(message, 0);
    QWidget* window = WindowNamed(name);
    if (!window || !ChromiumInfo) {
        return;
    }
    TDownloadHost* downloads = ChromiumInfo->Downloads();
    // An empty last folder or one that no longer exists is not a directory, so the received-files
    // folder takes its place.
    const QString start = QFileInfo(downloads->LastSaveFolder()).isDir()
                              ? downloads->LastSaveFolder()
                              : MyInfo.ReceivedFileFolder;
    QString folder = start;
    // With direct download the start folder is reported without a question, and no folder is set
    // for the window.
    if (!MyInfo.IsDirectFileDownload) {
        const std::optional<QString> chosen = TCommonClass::BrowseForFolder(
            window,
            GetPluginLangStr(QStringLiteral("5005"), QStringLiteral("저장할 폴더를 선택하세요.")),
            start);
        // A cancelled dialog leaves the folder empty. That also clears a folder set earlier for
        // this window, and the callback still runs, so the page learns that nothing was chosen.
        folder = chosen && QFileInfo(*chosen).isDir() ? *chosen : QString();
        downloads->SetMultiDownloadFolder(name, folder);
    }
    // replace works on a temporary copy: C:\a is logged as C:\\a, while the callback below gets
    // the folder unchanged.
    LogThread->Log(QStringLiteral("EVENT"),
                   QStringLiteral("StartMultiDownloadFile : ") + name + QStringLiteral(" - ") +
                       QString(folder).replace(u'\\', QStringLiteral("\\\\")));
    Main->RunMainFrameScript(BuildPageCallback(QStringLiteral("onStartMultiDownloadFile"),
                                               {TJsArg(name), TJsArg(folder)}));
}

void EndMultiDownloadFile(const TBridgeMessage& message) {
    if (ChromiumInfo) {
        // The empty folder undoes what StartMultiDownloadFile set. No window is looked up, so this
        // works after the window has closed.
        ChromiumInfo->Downloads()->SetMultiDownloadFolder(TextArg(message, 0), {});
    }
}

// The names are matched exactly, case included, so they must equal what the page sends. The
// entries with Accept are needed too: without them those reports would be logged as unhandled.
constexpr TForwardedEntry CoreCalls[] = {
    {"pcFuncLogout", Logout},
    {"pcFuncExitProgram", ExitProgram},
    {"pcFuncNewNotice", NewNotice},
    {"pcFuncSetClientIP", SetClientIP},
    {"pcFuncSetClientCode", SetClientCode},
    {"pcFuncProductName", SetProductName},
    {"pcFuncShowBalloonTrayIcon", ShowBalloonTrayIcon},
    {"pcFuncSocketIOConnect", SocketConnect},
    {"pcFuncSocketIODisconnect", SocketDisconnect},
    {"pcFuncSocketIOError", Accept},
    {"pcFuncSocketIOPong", Accept},
    {"pcFuncSocketIOTryReconnectSuccess", Accept},
    {"pcFuncSocketIOTryReconnectError", Accept},
    {"pcFuncSocketIOTryReconnectEnd", SocketReconnectEnd},
    {"pcFuncOnlineMembers", OnlineMembers},
    {"pcFuncUserStatus", UserStatus},
    {"pcFuncCancelFileDownload", CancelFileDownload},
    {"pcFuncStartMultiDownloadFile", StartMultiDownloadFile},
    {"pcFuncEndMultiDownloadFile", EndMultiDownloadFile},
};

}  // namespace

namespace {

template <typename T>
const T* ArgOf(const TBridgeMessage& message, qsizetype index) {
    // get_if gives null when the argument holds another type, so a number sent in place of a text
    // counts as missing. The index must not be negative.
    return index < message.Args.size() ? std::get_if<T>(&message.Args.at(index)) : nullptr;
}

}  // namespace

QString TextArg(const TBridgeMessage& message, qsizetype index) {
    const auto* text = ArgOf<QString>(message, index);
    return text ? *text : QString();
}

bool FlagArg(const TBridgeMessage& message, qsizetype index) {
    const auto* flag = ArgOf<bool>(message, index);
    return flag && *flag;
}

qint32 IntArg(const TBridgeMessage& message, qsizetype index) {
    const auto* number = ArgOf<qint32>(message, index);
    return number ? *number : 0;
}

std::span<const TForwardedEntry> ForwardedCoreCalls() {
    // The array has static storage, so the span stays valid after the return.
    return CoreCalls;
}

TForwardedHandler FindForwardedHandler(const QString& name) {
    using TTable = std::span<const TForwardedEntry> (*)();
    // The table holds functions rather than spans, so the entries of the other areas are fetched
    // when a name is looked up.
    static constexpr TTable tables[] = {
        ForwardedCoreCalls, ForwardedWindowCalls, ForwardedUpdateCalls, ForwardedSettingCalls,
        ForwardedP2PCalls,  ForwardedFileCalls,   ForwardedPluginCalls};
    for (const TTable table : tables) {
        for (const TForwardedEntry& entry : table()) {
            if (name == QLatin1String(entry.Name)) {
                // The first match wins, so a name listed in two tables would go to the earlier
                // one.
                return entry.Handler;
            }
        }
    }
    return nullptr;
}

void ExecuteForwardedCall(const TBridgeMessage& message) {
    const TForwardedHandler handler = FindForwardedHandler(message.Name);
    // A call that comes while Main does not exist is logged like an unknown name and dropped, not
    // kept for later.
    if (!handler || !Main) {
        LogForwardedCallUnhandled(message.Name);
        return;
    }
    // A handler may throw: the failure is logged with the call's name and stays with this call, so
    // the caller can go on to the next.
    try {
        handler(message);
    } catch (const std::exception& error) {
        LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("ProcessMessageReceived: ") +
                                                    message.Name + QStringLiteral(" Error : ") +
                                                    QString::fromUtf8(error.what()));
    }
}

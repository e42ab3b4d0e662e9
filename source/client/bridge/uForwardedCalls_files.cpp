// Files of the page: the received-files folder, opening files and programs, showing files in
// their folder and saving a text.

#include "uForwardedCallTables.h"
#include "uForwardedCalls_pagewindows.h"

#include "DownloadHost.h"
#include "uChromiumInfo.h"
#include "uCommon_folders.h"
#include "uCommon_shell.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uMainFrm.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"
#include "uRegInfo.h"
#include "uSaveDialogs.h"
#include "uShellRule.h"

#include <QFileInfo>

#include <exception>
#include <variant>

namespace {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

void OpenFileFolder(const TBridgeMessage&) {
    TCommonClass::OpenFile(MyInfo.ReceivedFileFolder);
}

void ChangeFileFolder(const TBridgeMessage&) {
    const std::optional<QString> chosen = TCommonClass::BrowseForFolder(
        Main->Form(),
        GetPluginLangStr(QStringLiteral("5005"),
                         QStringLiteral("받은 파일을 저장할 폴더를 선택하세요.")),
        MyInfo.ReceivedFileFolder);
    if (chosen && QFileInfo(*chosen).isDir()) {
        MyInfo.ReceivedFileFolder = *chosen;
        TRegInfo::SetCommonRegInfo();
    }
}

// Folders and files a viewer shows open with the desktop's handler; any other file is never
// opened from here: its folder is shown instead.
void OpenShell(const TBridgeMessage& message) {
    const QString path = TextArg(message, 0);
    const TShellDecision decision = DecideOpenShell(path);
    if (decision.Action == TShellAction::Refuse) {
        LogEvent(QStringLiteral("OpenShell : ") + decision.Reason + QStringLiteral(": ") + path);
        return;
    }
    if (decision.Action == TShellAction::ShowFolder) {
        LogEvent(QStringLiteral("OpenShell : ") + decision.Reason +
                 QStringLiteral(", folder shown: ") + path);
    }
    // What was decided is opened as decided, never looked at again.
    TCommonClass::OpenAs(decision.Target, decision.MimeType);
}

// Only the table's programs run, each with its own parameters, never with the page's words.
void OpenShellWithParam(const TBridgeMessage& message) {
    const QString path = TextArg(message, 0);
    const TShellDecision decision =
        DecideOpenShellWithParam(path, TextArg(message, 1), AppInfo.ExePath);
    if (decision.Action != TShellAction::Run) {
        LogEvent(QStringLiteral("OpenShellWithParam : refused, ") + decision.Reason +
                 QStringLiteral(": ") + path);
        return;
    }
    TCommonClass::OpenFile(decision.Target, decision.Arguments.join(u' '));
}

void SelectFileInFolder(const TBridgeMessage& message) {
    TCommonClass::ShowInExplorer(TextArg(message, 0));
}

void SaveText(const TBridgeMessage& message) {
    const TPageWindowHost host = ClientPageWindowHost();
    QString folder = SaveDialogFolder(host);
    if (!folder.endsWith(u'/')) {
        folder += u'/';
    }
    // Only the name of what the page proposes; its folders are not followed.
    const QString name = QFileInfo(QString(TextArg(message, 1)).replace(u'\\', u'/')).fileName();
    const QString text = TextArg(message, 2);
    const std::optional<QString> path =
        RunSaveDialog(Main->Form(), host, folder + name, QStringLiteral("txt"));
    if (!path) {
        return;
    }
    try {
        WriteTextLines(*path, text);
    } catch (const std::exception& error) {
        LogEvent(QStringLiteral("TChromiumInfo SaveText Error: ") +
                 QString::fromUtf8(error.what()));
    }
}

constexpr TForwardedEntry FileCalls[] = {
    {"pcFuncOpenFileFolder", OpenFileFolder},
    {"pcFuncChangeFileFolder", ChangeFileFolder},
    {"pcFuncOpenShell", OpenShell},
    {"pcFuncOpenShellWithParam", OpenShellWithParam},
    {"pcFuncSelectFileInFolder", SelectFileInFolder},
    {"pcFuncSaveText", SaveText},
    {"pcFuncGetCaptureRectangle", GetCaptureRectangle},
    {"pcFuncPasteClipboardImage", PasteClipboardImage},
    {"pcFuncShowHandWritingForm", ShowHandWritingForm},
    {"pcFuncPrintText", PrintText},
    {"pcFuncPrintHtml", PrintHtml},
};

}  // namespace

std::span<const TForwardedEntry> ForwardedFileCalls() {
    return FileCalls;
}

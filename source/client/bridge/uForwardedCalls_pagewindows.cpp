// The page's native windows: the image window for a screen capture or the clipboard's
// picture, the handwriting pad and the print window.

#include "uForwardedCalls_pagewindows.h"

#include "DownloadHost.h"
#include "uChromiumInfo.h"
#include "uForwardedCallTables.h"
#include "uFrmBase.h"
#include "uGlobal.h"
#include "uHandWritingToDataURLFrm.h"
#include "uImageToDataURLFrm.h"
#include "uMain.h"
#include "uMainDM.h"
#include "uMainFrm.h"
#include "uPrintPreviewFrm.h"

#include <exception>
#include <variant>

namespace {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

// An open web-view window other than the main window, whose browser still exists.
TFrmBase* WebViewWindowNamed(const QString& name) {
    bool isMain = false;
    TFrmBase* window = TFrmBase::FindFormByDirectName(name, isMain);
    return window != nullptr && !isMain && window->BrowserView() != nullptr ? window : nullptr;
}

// The window a page names (the main window for its own name); nullptr when none is open.
QWidget* WindowOrMain(const QString& name) {
    bool isMain = false;
    TFrmBase* window = TFrmBase::FindFormByDirectName(name, isMain);
    // For the main window's own name the pointer found by the lookup is ignored and the main form
    // is returned instead.
    return isMain ? Main->Form() : window;
}

// The window has its picture, or has failed to get one, by the time the constructor returns. One
// that loaded nothing is closed without ever being shown.
void OpenImageWindow(QWidget* owner, const QString& path, const QString& kind,
                     const QString& name) {
    auto* window = new TFrmImageToDataURL(owner, path, kind, name, ClientPageWindowHost());
    if (window->Loaded()) {
        window->ShowInFront();
    } else {
        window->close();
    }
}

}  // namespace

// The callbacks capture nothing and look up Main and ChromiumInfo each time they run, so a window
// may keep its host and still call it when those globals are null: scripts and folder changes are
// then skipped, and the last folder reads as empty.
TPageWindowHost ClientPageWindowHost() {
    TPageWindowHost host;
    host.RunMainScript = [](const QString& script) {
        if (Main) {
            Main->RunMainFrameScript(script);
        }
    };
    host.EnableAllWindows = [](bool enabled) {
        TFrmBase::ChangeEnabledAll(enabled, Main ? Main->Form() : nullptr);
    };
    host.LastSaveFolder = [] {
        return ChromiumInfo ? ChromiumInfo->Downloads()->LastSaveFolder() : QString();
    };
    host.SetLastSaveFolder = [](const QString& folder) {
        if (ChromiumInfo) {
            ChromiumInfo->Downloads()->SetLastSaveFolder(folder);
        }
    };
    return host;
}

// Takes the capture first and looks the window up afterwards, so the owner is one that is still
// found once the capture is over. An empty path, as when DmMain is null, opens nothing. A
// std::exception ends as a log line here and does not reach the dispatcher.
void GetCaptureRectangle(const TBridgeMessage& message) {
    try {
        const QString name = TextArg(message, 0);
        const QString path = DmMain ? DmMain->CaptureRectangle(name) : QString();
        TFrmBase* window = WebViewWindowNamed(name);
        if (window != nullptr && !path.isEmpty()) {
            OpenImageWindow(window, path, QStringLiteral("capture"), name);
        }
    } catch (const std::exception& error) {
        LogEvent(QStringLiteral("TChromiumInfo pcFuncGetCaptureRectangle Error: ") +
                 QString::fromUtf8(error.what()));
    }
}

// Only a web-view window other than the main one can own the pad; for another name the call does
// nothing.
void ShowHandWritingForm(const TBridgeMessage& message) {
    try {
        const QString name = TextArg(message, 0);
        if (TFrmBase* window = WebViewWindowNamed(name)) {
            (new TFrmHandWritingToDataURL(window, name, ClientPageWindowHost()))->ShowForm();
        }
    } catch (const std::exception& error) {
        LogEvent(QStringLiteral("TChromiumInfo pcFuncShowHandWritingForm Error: ") +
                 QString::fromUtf8(error.what()));
    }
}

// Unlike the capture, this also accepts the main window as owner. The path stays empty because the
// kind "clipboard" names the source of the picture.
void PasteClipboardImage(const TBridgeMessage& message) {
    const QString name = TextArg(message, 0);
    if (QWidget* owner = WindowOrMain(name)) {
        OpenImageWindow(owner, QString(), QStringLiteral("clipboard"), name);
    }
}

namespace {

// A print request is not dropped when its window is missing: the main form becomes the owner
// instead. The preview is shown before it is given its content, and the flag decides whether the
// second argument is printed as plain text or as HTML.
void OpenPrintWindow(const TBridgeMessage& message, bool isText) {
    QWidget* owner = WindowOrMain(TextArg(message, 0));
    auto* window = new TFrmPrintPreview(owner != nullptr ? owner : Main->Form());
    window->ShowForm();
    const QString content = TextArg(message, 1);
    if (isText) {
        window->PrintText(content);
    } else {
        window->PrintHtml(content);
    }
}

}  // namespace

void PrintText(const TBridgeMessage& message) {
    OpenPrintWindow(message, true);
}

void PrintHtml(const TBridgeMessage& message) {
    OpenPrintWindow(message, false);
}

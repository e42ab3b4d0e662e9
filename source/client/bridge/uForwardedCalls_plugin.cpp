/*
 * Lets the page start and stop the two parts of the remote-support plug-in and ask for certificate
 * sign-on. Each start or stop handler runs the plug-in call to its end, then reports the outcome
 * to a callback in the main page through Answer. The id and tag sent back come from the shared
 * Rovinta state, not from the message. The sign-on handlers pass their arguments on and send no
 * answer from here.
 */
#include "uForwardedCallTables.h"

#include "uMain.h"
#include "uMainFrm.h"
#include "uPageCallbacks.h"
#include "uPlugin_Rovinta.h"
#include "uProductInfo.h"
#include "untEPKIWCtl.h"

#include <QWebEnginePage>

#include <variant>

namespace {

// Takes the first four arguments by position, so the page must send them in the order of the
// struct's fields.
TRovintaStartTexts StartTexts(const TBridgeMessage& message) {
    return {TextArg(message, 0), TextArg(message, 1), TextArg(message, 2), TextArg(message, 3)};
}

// Server address and ports come from the client's own plug-in settings; the page has no argument
// for them.
TRovintaServers Servers() {
    return {PluginRovintaInfo.MainServerIP, PluginRovintaInfo.MainServerPort,
            PluginRovintaInfo.RelayServerPort};
}

// Builds the script that calls the page's callback with id, tag and outcome, in that order, and
// runs it in the main frame, whichever window sent the request.
void Answer(const char* callback, const QString& id, const QString& tag, bool done) {
    Main->RunMainFrameScript(
        BuildPageCallback(QLatin1String(callback), {TJsArg(id), TJsArg(tag), TJsArg(done)}));
}

// Remote support: the plug-in's two parts, started and stopped for the page.

void StopServer(const TBridgeMessage& message) {
    // The stop runs before Answer's arguments are read, so the id and tag are those the shared
    // state holds after the call. The other three handlers keep the same order.
    const bool stopped = RovintaStopServer(message.Name, RovintaServerFolder(), true);
    Answer("onRovintaStopServer", Rovinta.ServerId, Rovinta.ServerTag, stopped);
}

void StopViewer(const TBridgeMessage& message) {
    const bool stopped = RovintaStopViewer(message.Name, RovintaViewerFolder(), true);
    Answer("onRovintaStopViewer", Rovinta.ViewerId, Rovinta.ViewerTag, stopped);
}

void StartServer(const TBridgeMessage& message) {
    const bool started =
        RovintaStartServer(message.Name, StartTexts(message), Servers(), RovintaServerFolder(),
                           TFrmNemrix::GetUnicodeClassName(), true, false, false);
    // A failed start is answered too, with false, so the page hears of both outcomes.
    Answer("onRovintaStartServer", Rovinta.ServerId, Rovinta.ServerTag, started);
}

void StartViewer(const TBridgeMessage& message) {
    const bool started =
        RovintaStartViewer(message.Name, StartTexts(message), Servers(), RovintaViewerFolder(),
                           TFrmNemrix::GetUnicodeClassName(), false);
    Answer("onRovintaStartViewer", Rovinta.ViewerId, Rovinta.ViewerTag, started);
}

// Certificate sign-on asked for by the page.

void EpkiAuth(const TBridgeMessage& message) {
    Main->DoLoginEPKI(QStringLiteral("WEB"), TextArg(message, 0));
}

// Opens the link with the main window's browser profile and the certificate data held in MyInfo.
void EpkiLinkUrl(const TBridgeMessage& message) {
    EPKI_LINK_URL(TextArg(message, 0), MyInfo.EpkiInfo, MyInfo.EpkiPortalHost,
                  Main->BrowserProfile());
}

constexpr TForwardedEntry PluginCalls[] = {
    {"pcFuncEPKIAuth", EpkiAuth},
    {"pcFuncEPKILinkURL", EpkiLinkUrl},
    {"pcFuncRovintaStopServer", StopServer},
    {"pcFuncRovintaStopViewer", StopViewer},
    {"pcFuncRovintaStartServer", StartServer},
    {"pcFuncRovintaStartViewer", StartViewer},
};

}  // namespace

std::span<const TForwardedEntry> ForwardedPluginCalls() {
    return PluginCalls;
}

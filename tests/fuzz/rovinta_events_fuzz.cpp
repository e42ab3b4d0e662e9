// The remote-support plug-in's events as they reach the main window: any client of the display
// can send any 32-byte event. Only a command message to the main window carries a command, only
// the plug-in's four events act, only while a part was started, and an event never marks a part
// running nor changes which part was started.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <xcb/xcb.h>

#include <QString>
#include <QStringList>

#include "WindowCommands.h"
#include "uPlugin_RovintaRules.h"

namespace {

constexpr std::uint32_t MainWindow = 0x3a00007;
constexpr std::uint32_t CommandType = 301;

// The state before the event, from the bytes after the event.
TRovintaState StateOf(const std::uint8_t* data, std::size_t size) {
    TRovintaState state;
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    state.Mode = (flags & 0x0f) % 3;
    state.ServerRunning = (flags & 0x10) != 0;
    state.ViewerRunning = (flags & 0x20) != 0;
    state.RemoteControl = (flags & 0x40) != 0;
    const QString texts = size > 1 ? QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                                       static_cast<qsizetype>(size - 1))
                                   : QString();
    const QStringList parts = texts.split(u'\t');
    state.ServerId = parts.value(0);
    state.ServerTag = parts.value(1);
    state.ViewerId = parts.value(2);
    state.ViewerTag = parts.value(3);
    return state;
}

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An event as it comes over the wire: 32 bytes.
    xcb_client_message_event_t event{};
    static_assert(sizeof(event) == 32);
    std::memcpy(&event, data, std::min(size, sizeof(event)));
    const std::size_t rest = size > sizeof(event) ? size - sizeof(event) : 0;
    const TRovintaState before = StateOf(rest ? data + sizeof(event) : nullptr, rest);

    const auto command = platform::display::commandOf(&event, MainWindow, CommandType);
    Check(command.has_value() ==
          ((event.response_type & 0x7f) == XCB_CLIENT_MESSAGE && event.format == 32 &&
           event.window == MainWindow && event.type == CommandType));
    if (!command) {
        return 0;
    }
    Check(*command == event.data.data32[0]);

    TRovintaState state = before;
    const int number = static_cast<int>(*command);
    const auto outcome = RovintaApplyEvent(state, number);
    const bool pluginEvent = number >= reConnectedMainServer && number <= reRemoteControlTimedOut;
    Check(outcome.has_value() == (pluginEvent && before.Mode != 0));
    Check(state.Mode == before.Mode && state.ServerId == before.ServerId &&
          state.ServerTag == before.ServerTag && state.ViewerId == before.ViewerId &&
          state.ViewerTag == before.ViewerTag);
    Check((!state.ServerRunning || before.ServerRunning) &&
          (!state.ViewerRunning || before.ViewerRunning));
    if (!outcome) {
        Check(state.RemoteControl == before.RemoteControl &&
              state.ServerRunning == before.ServerRunning &&
              state.ViewerRunning == before.ViewerRunning);
        return 0;
    }
    Check(state.RemoteControl == (number == reRemoteControlStarted));
    if (number == reRemoteControlEnded || number == reRemoteControlTimedOut) {
        Check(!state.ServerRunning && !state.ViewerRunning);
    }
    const bool server = before.Mode == 1;
    Check(outcome->PageFunction == (server ? QStringLiteral("onRovintaServerEvent")
                                           : QStringLiteral("onRovintaViewerEvent")));
    Check(outcome->Id == (server ? before.ServerId : before.ViewerId) &&
          outcome->Tag == (server ? before.ServerTag : before.ViewerTag));
    return 0;
}

#pragma once
// The client's executor of the forwarded bridge functions: one handler for each function name
// the client carries out, run on the main thread in the order the calls arrived.

#include "uBridgeCall.h"

#include <QString>

using TForwardedHandler = void (*)(const TBridgeMessage& message);

// The handler of a forwarded function; nullptr when the client has none for it.
TForwardedHandler FindForwardedHandler(const QString& name);

// The bridge's executor: runs the function's handler; a function without one is only logged.
void ExecuteForwardedCall(const TBridgeMessage& message);

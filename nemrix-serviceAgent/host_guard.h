#pragma once
// The local-host guard: only a loopback peer that names the agent by "127.0.0.1" or "localhost"
// may ask, and only with POST or OPTIONS.

#include <string>
#include <string_view>

namespace agent {

enum class GuardVerdict { Pass, NotAllowHost, NotAllowMethod };

bool isLoopbackAddress(std::string_view address);

// hostHeader as sent; a ":port" is cut only when its colon comes after the second character.
GuardVerdict localHostGuard(std::string_view peerAddress, std::string_view hostHeader,
                            std::string_view method);

std::string hostWithoutPort(std::string_view hostHeader);

}  // namespace agent

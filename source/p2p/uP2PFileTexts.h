#pragma once
// Language text ids that jobs report; the window shows them through the language table.

namespace P2PFileText {
inline constexpr int ConnectFailed = 5001;       // "연결을 할 수 없습니다."
inline constexpr int RelayConnectFailed = 5002;  // "서버에 연결할 수 없습니다."
inline constexpr int PeerRelayFailed = 5003;  // "상대방이 서버에 연결할 수 없습니다."
inline constexpr int PeerCancelled = 5004;    // "상대방이 취소했습니다."
inline constexpr int ConnectionLost = 5008;   // "연결이 끊겼습니다."
}  // namespace P2PFileText

#pragma once
// Language text ids that jobs report; the window shows them through the language table.

namespace P2PFileText {
inline constexpr int ConnectFailed = 5001;       // "연결을 할 수 없습니다."
inline constexpr int RelayConnectFailed = 5002;  // "서버에 연결할 수 없습니다."
inline constexpr int PeerRelayFailed = 5003;  // "상대방이 서버에 연결할 수 없습니다."
inline constexpr int PeerCancelled = 5004;    // "상대방이 취소했습니다."
inline constexpr int ConnectionLost = 5008;   // "연결이 끊겼습니다."
// The receiving side refused what the sender sent; both sides show why.
inline constexpr int SizeOverLimit = 7008;  // "한 번에 전송할 수 있는 총 크기는 %s로 제한됩니다."
inline constexpr int NoDiskSpace = 7013;  // "받을 폴더의 디스크 공간이 부족합니다."

// The reasons a side may give its peer for refusing a transfer.
inline constexpr bool IsRefusal(int textId) {
    return textId == SizeOverLimit || textId == NoDiskSpace;
}
}  // namespace P2PFileText

#pragma once
// The relayed POST to the product's server: proxy from the environment, the system's
// certificate store, one overall time-out, no redirects followed, a bounded answer.

#include <chrono>
#include <string>
#include <string_view>

namespace agent {

struct RelayOutcome {
    enum class Stage { Answered, NewRequest, Do, ReadBody };
    Stage stage = Stage::Answered;
    std::string error;       // when not Answered
    long status = 0;         // once the status line arrived
    std::string statusText;  // "500 Internal Server Error"
    std::string body;
};

inline constexpr std::size_t kMaxRelayAnswerBytes = 4 * 1024 * 1024;

RelayOutcome relayPost(const std::string& url, std::string_view jsonBody,
                       std::chrono::milliseconds timeout);

}  // namespace agent

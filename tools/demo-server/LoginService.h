#pragma once
// The server's log-in decisions: the users' passwords and lock-out counts, the sessions the
// pages run under, and one-time log-ins granted through the service agent. In memory only.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "DemoUsers.h"

namespace demoserver {

class LoginService {
public:
    explicit LoginService(DemoUsers users);

    struct Outcome {
        nlohmann::ordered_json reply;  // the JSON text the client reads from the page
        std::string session;           // set on success
        std::string problem;           // why a form was refused, for the server's log
    };
    Outcome logIn(std::string_view formBody);

    // The answer of the log-on check for the session (empty: none).
    nlohmann::ordered_json logonCheck(const std::string& session) const;

    std::optional<DemoUser> userOfSession(const std::string& session) const;
    const DemoUsers& users() const { return users_; }
    void endSession(const std::string& session);

    // A one-time log-in for fullId that the agent's start of the client carries as its three
    // info texts: "/auth_nonce", the nonce and the custom text.
    void grantAgentLogin(const std::string& fullId, const std::string& nonce,
                         const std::string& custom);

private:
    struct Grant {
        std::string fullId;
        std::string nonce;
        std::string custom;
    };

    nlohmann::ordered_json checkPassword(const DemoUser& user, const std::string& sentDigest);
    bool takeGrant(const DemoUser& user, const std::string& info1, const std::string& nonce,
                   const std::string& custom);

    DemoUsers users_;
    mutable std::mutex mutex_;
    std::map<std::string, int> failCounts_;        // by full id
    std::map<std::string, std::string> sessions_;  // session -> full id
    std::vector<Grant> grants_;
};

// A random text of 32 hexadecimal digits (sessions, nonces).
std::string randomToken();

}  // namespace demoserver

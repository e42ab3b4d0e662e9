/*
 * Decides log-ins and keeps the sessions that come of them. A posted form is parsed, its user
 * looked up, and then either a one-time grant is used up or the password is checked against the
 * user's failure count; success opens a session under a random token. Sessions, grants and counts
 * share one mutex, while the user list is only read after construction and needs none.
 */
#include "LoginService.h"

#include <openssl/rand.h>

#include <stdexcept>

#include "LoginForm.h"

namespace demoserver {
namespace {

// Sessions and grants are bounded: the oldest grant, or some session, gives way to a new one.
constexpr size_t maxSessions = 1024;
constexpr size_t maxGrants = 256;

// RESULT and DETAIL stay in this order because ordered_json keeps the order of insertion.
nlohmann::ordered_json failure(const std::string& detail) {
    return {{"RESULT", "FAIL"}, {"DETAIL", detail}};
}

}  // namespace

// Sixteen random bytes make 32 digits. If the generator fails, this throws rather than return a
// token that could be guessed.
std::string randomToken() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        throw std::runtime_error("no random bytes for a token");
    }
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char byte : bytes) {
        token += digits[byte >> 4];
        token += digits[byte & 15];
    }
    return token;
}

LoginService::LoginService(DemoUsers users) : users_(std::move(users)) {}

LoginService::Outcome LoginService::logIn(std::string_view formBody) {
    const auto fields = parseFormBody(formBody);
    if (!fields) {
        return {failure("NOT_ETC"), "", "malformed form body"};
    }
    const auto read = readLoginForm(*fields);
    if (const auto* problem = std::get_if<std::string>(&read)) {
        return {failure("NOT_ETC"), "", *problem};
    }
    const auto& request = std::get<LoginRequest>(read);
    const DemoUser* user = users_.find(request.companyCode, request.userId);
    if (!user) {
        return {failure("NOT_USER"), "", ""};
    }
    // Held to the end, so checking and changing a count or grant is one step: of two posts
    // carrying the same single grant, one succeeds.
    std::lock_guard lock(mutex_);
    if (request.credentialMode) {
        if (!takeGrant(*user, request.info1, request.info2, request.info3)) {
            return {failure("SESSION_OUT"), "", "no agent log-in granted for these texts"};
        }
    } else if (auto refusal = checkPassword(*user, request.password); !refusal.is_null()) {
        return {refusal, "", ""};
    }
    const std::string session = randomToken();
    if (sessions_.size() >= maxSessions) {
        // The map is sorted by token, so the first entry is an arbitrary session, not the oldest.
        sessions_.erase(sessions_.begin());
    }
    sessions_[session] = user->fullId();
    return {{{"RESULT", "SUCCESS"},
             {"DETAIL", "SUCCESS"},
             {"USER_INFO", user->userInfo},
             {"PERMISSION", user->permission}},
            session,
            ""};
}

// The caller holds mutex_. With a maximum of 5, the fifth wrong password in a row already answers
// NOT_PASSWORD_OVER; from then on the digest is not even compared, so the right password is
// refused too and the count stays at 5. A success before that sets it back to 0.
nlohmann::ordered_json LoginService::checkPassword(const DemoUser& user,
                                                   const std::string& sentDigest) {
    int& failures = failCounts_[user.fullId()];
    const int maximum = users_.maxFailCount();
    if (failures < maximum && passwordMatches(user, sentDigest)) {
        failures = 0;
        return nullptr;
    }
    if (failures < maximum) {
        ++failures;
    }
    auto reply = failure(failures >= maximum ? "NOT_PASSWORD_OVER" : "NOT_PASSWORD");
    reply["CHECK_FAIL_COUNT"] = "Y";
    reply["OVER_MAX_COUNT"] = std::to_string(maximum);
    reply["OVER_NOW_COUNT"] = std::to_string(failures);
    return reply;
}

// The caller holds mutex_. The user, nonce and custom text must all match, and the grant is erased
// when it is used, so it opens one session only.
bool LoginService::takeGrant(const DemoUser& user, const std::string& info1,
                             const std::string& nonce, const std::string& custom) {
    if (info1 != "/auth_nonce") {
        return false;
    }
    for (auto grant = grants_.begin(); grant != grants_.end(); ++grant) {
        if (grant->fullId == user.fullId() && grant->nonce == nonce && grant->custom == custom) {
            grants_.erase(grant);
            return true;
        }
    }
    return false;
}

// Takes no lock itself: userOfSession() locks the mutex, which is not recursive.
nlohmann::ordered_json LoginService::logonCheck(const std::string& session) const {
    const auto user = userOfSession(session);
    if (!user) {
        return {{"RESULT", "FAIL"}};
    }
    return {{"RESULT", "SUCCESS"}, {"LIST", nlohmann::ordered_json::array({user->fullId()})}};
}

// Returns a copy of the user, so the caller holds nothing that depends on the session or the lock.
std::optional<DemoUser> LoginService::userOfSession(const std::string& session) const {
    std::lock_guard lock(mutex_);
    const auto found = sessions_.find(session);
    if (session.empty() || found == sessions_.end()) {
        return std::nullopt;
    }
    const DemoUser* user = users_.findByFullId(found->second);
    return user ? std::optional<DemoUser>(*user) : std::nullopt;
}

void LoginService::endSession(const std::string& session) {
    std::lock_guard lock(mutex_);
    sessions_.erase(session);
}

void LoginService::grantAgentLogin(const std::string& fullId, const std::string& nonce,
                                   const std::string& custom) {
    std::lock_guard lock(mutex_);
    if (grants_.size() >= maxGrants) {
        // Grants are appended at the back, so the first is the oldest.
        grants_.erase(grants_.begin());
    }
    grants_.push_back({fullId, nonce, custom});
}

}  // namespace demoserver

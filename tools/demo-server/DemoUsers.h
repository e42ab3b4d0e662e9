#pragma once
// The demo users of the server's data file. Passwords are kept only as salted digests of the
// digest the client sends, so the file holds nothing a client could replay.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace demoserver {

struct DemoUser {
    std::string companyCode;
    std::string userId;
    std::string salt;
    std::string passwordDigest;         // sha256hex(salt + md5hex(password))
    nlohmann::ordered_json userInfo;    // "USER_INFO" of the log-in reply
    nlohmann::ordered_json permission;  // "PERMISSION"

    std::string fullId() const { return companyCode + "." + userId; }
};

class DemoUsers {
public:
    // Throws std::runtime_error naming the file and the entry when it cannot be read.
    static DemoUsers load(const std::filesystem::path& file);

    // Company codes and ids are matched exactly, as the client sends them.
    const DemoUser* find(const std::string& companyCode, const std::string& userId) const;
    const DemoUser* findByFullId(const std::string& fullId) const;
    int maxFailCount() const { return maxFailCount_; }
    const std::vector<DemoUser>& all() const { return users_; }

private:
    std::vector<DemoUser> users_;
    int maxFailCount_ = 5;
};

std::string md5Hex(const std::string& bytes);
std::string sha256Hex(const std::string& bytes);
// Compares what the client sent (the MD5 digest in hexadecimal) with the stored digest in
// constant time.
bool passwordMatches(const DemoUser& user, const std::string& sentDigest);

}  // namespace demoserver

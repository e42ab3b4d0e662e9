#pragma once
// The log-in form as the client posts it, made for tests of the server: 26 fields in order,
// URL-encoded byte by byte the client's way.

#include <string>
#include <utility>
#include <vector>

namespace demoservertest {

using LoginFields = std::vector<std::pair<std::string, std::string>>;

// Normal mode: the user name "company.id" and the MD5 digest of the password.
LoginFields loginFields(const std::string& company, const std::string& id,
                        const std::string& password);
// Credential mode: "[Z]company.id" and the three info texts joined by 0x0F.
LoginFields credentialFields(const std::string& company, const std::string& id,
                             const std::string& info1, const std::string& info2,
                             const std::string& info3);
std::string formBody(const LoginFields& fields);

}  // namespace demoservertest

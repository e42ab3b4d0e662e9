#pragma once
// The client's log-in form post: 26 URL-encoded fields in a fixed order, checked as the client
// builds them.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace demoserver {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// name=value pairs in their order, percent escapes and "+" decoded; std::nullopt when an escape
// is malformed or a pair has no "=".
std::optional<FormFields> parseFormBody(std::string_view body);

struct LoginRequest {
    bool credentialMode = false;  // a one-time log-in handed over by the service agent
    std::string companyCode;
    std::string userId;
    std::string password;  // normal mode: the MD5 digest in hexadecimal; else the joined infos
    std::string info1;
    std::string info2;
    std::string info3;
};

// The request, or the reason why the form is not one the client makes.
std::variant<LoginRequest, std::string> readLoginForm(const FormFields& fields);

}  // namespace demoserver

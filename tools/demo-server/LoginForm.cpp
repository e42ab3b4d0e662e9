/*
 * Takes a log-in post apart and decides whether it is exactly the form the client builds. The body
 * is first split and decoded into ordered pairs, and these are then checked by position against a
 * fixed table of names, so a missing, extra or reordered field is refused before any value is
 * read. Only the form is judged here; whether the user exists and the password is right is left to
 * the caller.
 */
#include "LoginForm.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace demoserver {
namespace {

// The position is part of the contract: readLoginForm() reads the values by their index here, so a
// name inserted or moved shifts the numbers used there.
constexpr std::array<const char*, 26> fieldNames = {"j_username",
                                                    "j_password",
                                                    "authKind",
                                                    "companyCode",
                                                    "deviceId",
                                                    "deviceMacAddress",
                                                    "deviceName",
                                                    "deviceType",
                                                    "lang",
                                                    "appVersion",
                                                    "osVersion",
                                                    "userType",
                                                    "tabmenu",
                                                    "info1",
                                                    "info2",
                                                    "info3",
                                                    "formBgColor",
                                                    "captionBgColor",
                                                    "captionTextColorActive",
                                                    "captionTextColorInactive",
                                                    "buttonBgColor",
                                                    "buttonTextColor",
                                                    "buttonTextColorOver",
                                                    "panelBottomColor",
                                                    "borderOuterColor",
                                                    "borderInnerColor"};
// Index of formBgColor; from here to the end of the table, indexes 16 to 25, the fields are
// colours.
constexpr size_t firstColour = 16;
const std::string credentialMark = "[Z]";

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Undoes the URL encoding of one name or value: "%2B" gives 2 * 16 + 11 = 43, a plus sign, while a
// bare "+" gives a space. An escape cut short by the end of the text, such as "%4", fails the
// whole text.
std::optional<std::string> decode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] != '%') {
            out += text[i];
        } else if (i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// True for an empty text, so callers that need content test for it themselves. The cast matters
// because the ctype tests are undefined for negative char values.
bool allOf(const std::string& text, int (*test)(int)) {
    return std::all_of(text.begin(), text.end(),
                       [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

bool isColour(const std::string& text) {
    return text.size() == 7 && text[0] == '#' && allOf(text.substr(1), isxdigit);
}

// Capital digits are refused: the stored digest is made over the text of this one, so the same MD5
// in capitals would hash differently.
bool isMd5Hex(const std::string& text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

// An empty body gives an empty list, and one "&" at the very end is tolerated, but an empty pair
// in the middle ("a=1&&b=2") has no "=" and fails.
std::optional<FormFields> parseFormBody(std::string_view body) {
    FormFields fields;
    while (!body.empty()) {
        const auto end = body.find('&');
        const std::string_view pair = body.substr(0, end);
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        // Decoding comes after the splitting, so an escaped "&" or "=" stays part of its text. The
        // first "=" divides the pair: "a=b=c" is the name "a" with the value "b=c".
        auto name = decode(pair.substr(0, equals));
        auto value = decode(pair.substr(equals + 1));
        if (!name || !value) {
            return std::nullopt;
        }
        fields.emplace_back(std::move(*name), std::move(*value));
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    }
    return fields;
}

std::variant<LoginRequest, std::string> readLoginForm(const FormFields& fields) {
    // The count comes first, as it keeps every index used below within range.
    if (fields.size() != fieldNames.size()) {
        return "expected 26 fields, got " + std::to_string(fields.size());
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].first != fieldNames[i]) {
            return "field " + std::to_string(i + 1) + " is \"" + fields[i].first +
                   "\", expected \"" + fieldNames[i] + "\"";
        }
    }
    const auto value = [&fields](size_t index) -> const std::string& {
        return fields[index].second;
    };
    if (value(7) != "P" || value(11) != "AGENT" || !value(12).empty()) {
        return "deviceType, userType or tabmenu is not what the client sends";
    }
    // The test for empty is needed, as allOf() accepts a text without characters.
    if (value(8).empty() || !allOf(value(8), isdigit)) {
        return "lang is not a language code: " + value(8);
    }
    for (size_t i = firstColour; i < fields.size(); ++i) {
        if (!isColour(value(i))) {
            return fields[i].first + " is not a colour: " + value(i);
        }
    }
    LoginRequest request;
    const std::string& authKind = value(2);
    if (!authKind.empty() && authKind != credentialMark) {
        return "unknown authKind: " + authKind;
    }
    request.credentialMode = authKind == credentialMark;
    request.companyCode = value(3);
    // The user name repeats the mark and the company: for company "C1" and user "anna" it is
    // "C1.anna", or "[Z]C1.anna" in credential mode. What follows the prefix is the user id, which
    // may not be empty.
    const std::string prefix = authKind + request.companyCode + ".";
    const std::string& userName = value(0);
    if (request.companyCode.empty() || !userName.starts_with(prefix) ||
        userName.size() == prefix.size()) {
        return "j_username does not name a user of the company: " + userName;
    }
    request.userId = userName.substr(prefix.size());
    request.password = value(1);
    request.info1 = value(13);
    request.info2 = value(14);
    request.info3 = value(15);
    if (request.credentialMode) {
        // The password must repeat the three info texts with the byte 0x0F between them. A joined
        // length of 2 means the two separators alone, so all three texts are empty.
        const std::string joined = request.info1 + '\x0F' + request.info2 + '\x0F' + request.info3;
        if (request.password != joined || joined.size() == 2) {
            return "j_password is not the three info texts joined";
        }
    } else if (!isMd5Hex(request.password)) {
        return "j_password is not a lower-case MD5 digest";
    }
    return request;
}

}  // namespace demoserver

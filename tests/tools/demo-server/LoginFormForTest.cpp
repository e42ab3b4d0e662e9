/*
 * Builds the log-in form that the server tests post, as a list of names and values that a test may
 * change before it is turned into text. Both log-in modes fill the same list and differ in the
 * user name, the password field, authKind and the info texts. Encoding happens last, in formBody,
 * so tests work on plain values.
 */
#include "LoginFormForTest.h"

#include <cctype>

#include "DemoUsers.h"

namespace demoservertest {
namespace {

// Letters, digits and ! $ ' ( ) * - . @ _ stay, a blank is "+", every other byte "%XX".
std::string encode(const std::string& text) {
    static const std::string kept = "!$'()*-.@_";
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The byte is taken as unsigned because isalnum is undefined for negative values, and the
    // shifts below need 0 to 255.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || kept.find(static_cast<char>(c)) != std::string::npos) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // The high half comes first: "[" is 0x5B, so digits 5 and 11 give "%5B".
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Sixteen fixed fields and ten colours make the 26. Tests reach fields by position, such as info3
// at index 15, so a new field in between would break them.
LoginFields fields(const std::string& userName, const std::string& password,
                   const std::string& authKind, const std::string& company,
                   const std::string (&infos)[3]) {
    LoginFields fields = {{"j_username", userName},
                          {"j_password", password},
                          {"authKind", authKind},
                          {"companyCode", company},
                          {"deviceId", "machine-1"},
                          {"deviceMacAddress", "00:11:22:33:44:55"},
                          {"deviceName", "desk"},
                          {"deviceType", "P"},
                          {"lang", "1042"},
                          {"appVersion", "1.0.0.1"},
                          {"osVersion", "Debian GNU/Linux 12"},
                          {"userType", "AGENT"},
                          {"tabmenu", ""},
                          {"info1", infos[0]},
                          {"info2", infos[1]},
                          {"info3", infos[2]}};
    for (const char* colour :
         {"formBgColor", "captionBgColor", "captionTextColorActive", "captionTextColorInactive",
          "buttonBgColor", "buttonTextColor", "buttonTextColorOver", "panelBottomColor",
          "borderOuterColor", "borderInnerColor"}) {
        fields.emplace_back(colour, "#1A2b3C");
    }
    return fields;
}

}  // namespace

LoginFields loginFields(const std::string& company, const std::string& id,
                        const std::string& password) {
    return fields(company + "." + id, demoserver::md5Hex(password), "", company, {"", "", ""});
}

LoginFields credentialFields(const std::string& company, const std::string& id,
                             const std::string& info1, const std::string& info2,
                             const std::string& info3) {
    // The info texts go in twice, joined as the password and as info1 to info3; the server refuses
    // a form where the two disagree.
    return fields("[Z]" + company + "." + id, info1 + '\x0F' + info2 + '\x0F' + info3, "[Z]",
                  company, {info1, info2, info3});
}

std::string formBody(const LoginFields& fields) {
    std::string text;
    for (const auto& [name, value] : fields) {
        // Values are encoded but names are not, as the names used here need no encoding.
        text += (text.empty() ? "" : "&") + name + "=" + encode(value);
    }
    return text;
}

}  // namespace demoservertest

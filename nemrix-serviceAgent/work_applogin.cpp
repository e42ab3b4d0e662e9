/*
 * Starts an installed program for the current user, signed in with one-time texts. The claims name
 * the program, and its path comes from the machine's App Paths registry key, so a caller can't
 * supply a path directly. The user ID goes on the command line, while the nonce and Custom travel
 * in a separate JSON text. Each check returns early with a short text and a detailed error, so the
 * program starts only after all of them pass.
 */
#include <filesystem>

#include "Registry.h"
#include "common_file_func.h"
#include "common_func.h"
#include "common_func_win_startprocess.h"
#include "common_log.h"
#include "handler.h"

namespace agent {
namespace {

constexpr std::string_view kAppPathsKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// A missing claim, one that is not a string and a parent that is not an object come back as empty
// text, so callers need one test for emptiness.
std::string textClaim(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

WorkOutcome failed(std::string shortText, std::string error) {
    return {std::move(shortText), std::move(error)};
}

}  // namespace

WorkOutcome WorkAppLogin(const nemrixlib::LoopbackConnection& caller, const nlohmann::json& claims,
                         const nlohmann::json& requestDataRequestData, const nlohmann::json&,
                         const nlohmann::json&, nlohmann::json&) {
    using platform::registry::Key;
    using platform::registry::Root;

    const std::string installName = textClaim(claims, "AppInstallName");
    const std::string exeName = textClaim(claims, "AppExeName");
    const std::string nonce = textClaim(claims, "Nonce");
    const std::string userId = textClaim(requestDataRequestData, "UserID");
    const std::string custom = textClaim(requestDataRequestData, "Custom");
    if (userId.empty()) {
        return failed("empty UserID", "empty UserID");
    }
    if (custom.empty()) {
        return failed("empty Custom", "empty Custom");
    }
    // The nonce and Custom stay out of the log because they are the one-time sign-in texts.
    nemrixlib::CommonLogPrintln(
        {"[INFO] WorkAppLogin : " + installName + " : " + exeName + " : " + userId});

    // For example, AppExeName "demo.exe" and AppInstallName "Demo" look up the key "demo.exe_Demo"
    // under App Paths.
    const std::string keyName = exeName + "_" + installName;
    if (keyName.find('\\') != std::string::npos) {
        // A separator would let the claims pick a key outside App Paths.
        return failed("open key", "invalid App Paths name : " + keyName);
    }
    std::optional<Key> key;
    try {
        key = Key::open(Root::LocalMachine, std::string(kAppPathsKey) + keyName, false, true);
    } catch (const platform::registry::RegistryError& error) {
        return failed("open key", error.what());
    }
    // An absent key means the program is not installed and is told apart from a registry error,
    // which is reported as "open key".
    if (!key) {
        return failed("not installed app", "not exists install info : " + installName);
    }
    std::string exePath;
    try {
        // By Windows convention, the unnamed value of an App Paths key holds the full path of the
        // executable.
        const auto value = key->readString("");
        if (!value) {
            return failed("get key value", "no text in the unnamed value of " + key->path());
        }
        exePath = *value;
    } catch (const platform::registry::RegistryError& error) {
        return failed("get key value", error.what());
    }
    nemrixlib::CommonLogPrintln({"[INFO] WorkAppLogin : installExeName : " + exePath});

    // The registry entry can outlive the program's file, so a stale entry gets the same short text
    // as a missing key.
    if (exePath.empty() || !nemrixlib::CommonFileFuncFileExist(exePath)) {
        return failed("not installed app", "not exists app exe : " + exePath);
    }
    // The one-time texts go to the client through a private file, never its command line,
    // which every local user can read.
    const nemrixlib::ProgramStart start{
        exePath,
        {"/nemrix_login", userId, "/nemrix_credential"},
        std::filesystem::path(exePath).parent_path(),
        nlohmann::json{{"info1", "/auth_nonce"}, {"info2", nonce}, {"info3", custom}}.dump()};
    // A returned text is the reason the start failed; an empty optional counts as success.
    if (auto error = nemrixlib::CommonFuncWinStartProcessAsCurrentUser(start, caller)) {
        return failed("execute app", *error);
    }
    return {"", std::nullopt};
}

}  // namespace agent

/*
 * Checks a caller's signed and encrypted request, relays it to the server named in its token, then
 * checks the answer the same way before acting on the command in it. handler::Work builds a new
 * WorkRun for each request; run() verifies the request, relay() sends it and checkAnswer() handles
 * the reply. One token key and one pair of cipher keys serve both directions. The steps share
 * reply_, which the last of them moves out to the caller.
 */
#include <chrono>

#include "caller_binding.h"
#include "common_crypt_aes.h"
#include "common_crypt_func.h"
#include "common_func.h"
#include "common_func_jwt.h"
#include "common_log.h"
#include "handler.h"
#include "relay.h"
#include "work_keys.h"

namespace agent {
namespace {

using agentinfo::workReturnInfo;
using nemrixlib::CommonLogPrintln;

// Tokens and decrypted texts are secrets: the log gets their length and a digest prefix.
std::string secretTrace(std::string_view secret) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::string digest = nemrixlib::CommonCryptFuncShaBytes(256, secret);
    std::string prefix;
    // Four digest bytes give eight hex digits, the high half first: byte 0xAF adds "af". That is
    // enough to match log lines about the same secret without showing it.
    for (int index = 0; index < 4; ++index) {
        prefix += kHex[(static_cast<unsigned char>(digest[index]) >> 4) & 0xF];
        prefix += kHex[static_cast<unsigned char>(digest[index]) & 0xF];
    }
    return "(" + std::to_string(secret.size()) + " bytes, sha256 " + prefix + ")";
}

// A value of another type counts as missing, so the callers' one test for an empty text covers
// both cases.
std::string textOf(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// Unlike textOf, this takes a value of any type and leaves its conversion to
// CommonFuncStringValue. It serves presence checks and log lines.
std::string stringValueOf(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() ? "" : nemrixlib::CommonFuncStringValue(*found);
}

// The pointer leads into the given object and is valid only as long as that object lives. An empty
// object is accepted; a missing member or another type gives nullptr.
const nlohmann::json* objectMember(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_object() ? &*found : nullptr;
}

// One request's run through the steps; every failure sets Error and ends the run, handing the
// reply over: a run is used once.
class WorkRun {
public:
    // Settings and request are held by reference and must outlive the run. "Extra" is there from
    // the start, so even an early failure replies with that object in Result.
    WorkRun(const AgentSettings& settings, const WorkRequest& request)
        : settings_(settings), request_(request) {
        reply_.Result = {{"Extra", nlohmann::json::object()}};
    }

    workReturnInfo run() {
        if (!settings_.keyTexts) {
            return fail("agent not configured", "agent not configured");
        }
        agentinfo::CallerParam caller;
        if (auto error = bindCallerParam(request_, caller)) {
            return fail("bind", "bind : " + *error);
        }
        // The AppID is still unverified here and only selects the key. The token must then verify
        // under that key.
        const std::string tokenKey = tokenKeyFor(*settings_.keyTexts, caller.AppID);
        const auto token = nemrixlib::CommonFuncParseJwtTokenWithHMAC(tokenKey, caller.Token);
        if (!token.ok()) {
            return fail("parse Token",
                        "parse Token : " + secretTrace(caller.Token) + " : " + *token.error);
        }
        const nlohmann::json& claims = token.value.claims;
        // Ties the plain AppID to the signed one, so a valid token cannot be sent along with a
        // different AppID.
        if (textOf(claims, "AppID") != caller.AppID) {
            return fail("mismatch AppID Token",
                        "mismatch AppID Token : " + stringValueOf(claims, "AppID"));
        }
        // The relay's target comes from the verified claims and not from the request's plain
        // fields. A ServerURL that is not a JSON string is treated as empty.
        const std::string serverUrl = textOf(claims, "ServerURL");
        if (serverUrl.empty()) {
            return fail("empty ServerURL", "empty ServerURL");
        }
        if (stringValueOf(claims, "AppInstallName").empty()) {
            return fail("empty AppInstallName", "empty AppInstallName");
        }
        if (stringValueOf(claims, "AppExeName").empty()) {
            return fail("empty AppExeName", "empty AppExeName");
        }
        const std::string nonce = textOf(claims, "Nonce");
        if (nonce.empty()) {
            return fail("empty Nonce", "empty Nonce");
        }
        // Derived from the token key and the Nonce claim, so it has to wait for both. The same
        // pair decrypts Info, encrypts XData and later decrypts the answer.
        const CipherKeys keys = cipherKeysFor(tokenKey, nonce);
        if (caller.Info.empty()) {
            return fail("empty Info", "empty Info");
        }
        const auto requestText =
            nemrixlib::CommonCryptAesDecryptCBC(keys.key, keys.iv, caller.Info);
        if (!requestText.ok()) {
            return fail("decrypt Info",
                        "decrypt Info : " + secretTrace(caller.Info) + " : " + *requestText.error);
        }
        // The decrypted text is itself a token and must verify under the same key. Its claims are
        // used only to log the command; what gets relayed is the encrypted Info as received.
        const auto requestToken =
            nemrixlib::CommonFuncParseJwtTokenWithHMAC(tokenKey, requestText.value);
        if (!requestToken.ok()) {
            return fail("parse Info", "parse Info : " + secretTrace(requestText.value) + " : " +
                                          *requestToken.error);
        }
        CommonLogPrintln({"[INFO] Work : Request : Command : " +
                          stringValueOf(requestToken.value.claims, "Command")});
        return relay(caller, serverUrl, keys, tokenKey, claims);
    }

private:
    // The short text goes to the caller, the longer one to the log. This moves reply_ out, so
    // every caller must return the result at once and not touch reply_ again. Whatever is already
    // in Result goes along with the error.
    workReturnInfo fail(std::string shortText, const std::string& logText) {
        CommonLogPrintln({"[ERROR] Work : " + logText});
        reply_.Error = std::move(shortText);
        return std::move(reply_);
    }

    workReturnInfo relay(const agentinfo::CallerParam& caller, const std::string& serverUrl,
                         const CipherKeys& keys, const std::string& tokenKey,
                         const nlohmann::json& claims) {
        // Passes on the Origin header of the incoming request, encrypted with the keys the
        // caller's Info uses.
        const auto xData = nemrixlib::CommonCryptAesEncryptCBC(
            keys.key, keys.iv, agentinfo::writeJson(agentinfo::XDataInfo{request_.origin}));
        if (!xData.ok()) {
            return fail("encrypt XData", "encrypt XData : " + *xData.error);
        }
        const std::string body = agentinfo::writeJson(
            agentinfo::AgentParam{caller.AppID, caller.Token, caller.Info, xData.value});
        const auto outcome = relayPost(serverUrl, body, settings_.relayTimeout);
        // ReadBody is left to the default so that the status is judged first. It comes only with
        // status 200, so it passes that check and is reported just after.
        switch (outcome.stage) {
            case RelayOutcome::Stage::NewRequest:
                return fail("post NewRequest", "post NewRequest : " + outcome.error);
            case RelayOutcome::Stage::Do:
                return fail("post Do", "post Do : " + outcome.error);
            default:
                break;
        }
        if (outcome.status != 200) {
            return fail("response Status : " + outcome.statusText,
                        "response Status : " + outcome.statusText);
        }
        if (outcome.stage == RelayOutcome::Stage::ReadBody) {
            return fail("read Response", "read Response : " + outcome.error);
        }
        agentinfo::AgentReturnInfo answer;
        if (auto error = agentinfo::readJson(outcome.body, answer)) {
            return fail("parse Response", "parse Response : " + *error);
        }
        // Copied before the answer is checked, so the server's extra values reach the caller even
        // when the answer carries an error or fails a later step.
        nemrixlib::CommonFuncMapCopy(answer.Result, reply_.Result["Extra"]);
        return checkAnswer(answer, keys, tokenKey, claims);
    }

    workReturnInfo checkAnswer(const agentinfo::AgentReturnInfo& answer, const CipherKeys& keys,
                               const std::string& tokenKey, const nlohmann::json& claims) {
        // Tested before Info, so an answer with an error and no Info is reported by the server's
        // own text and not as "empty Response Info".
        if (!answer.Error.empty()) {
            return fail("error Response : " + answer.Error, "error Response : " + answer.Error);
        }
        if (answer.Info.empty()) {
            return fail("empty Response Info", "empty Response Info");
        }
        const auto answerText = nemrixlib::CommonCryptAesDecryptCBC(keys.key, keys.iv, answer.Info);
        if (!answerText.ok()) {
            return fail(
                "decrypt Response Info",
                "decrypt Response Info : " + secretTrace(answer.Info) + " : " + *answerText.error);
        }
        const auto answerToken =
            nemrixlib::CommonFuncParseJwtTokenWithHMAC(tokenKey, answerText.value);
        if (!answerToken.ok()) {
            return fail("parse Response Info",
                        "parse Response Info : " + secretTrace(answerText.value) + " : " +
                            *answerToken.error);
        }
        const nlohmann::json& answerClaims = answerToken.value.claims;
        // Three objects are needed from two levels: RequestData.RequestData and
        // RequestData.ResponseData lie inside the first member, while ResponseData stands beside
        // it in the claims. The pointers stay valid because answerToken lives to the end of this
        // method.
        const nlohmann::json* requestData = objectMember(answerClaims, "RequestData");
        if (!requestData) {
            return fail("empty RequestData", "empty RequestData");
        }
        const nlohmann::json* requestDataRequestData = objectMember(*requestData, "RequestData");
        if (!requestDataRequestData) {
            return fail("empty RequestDataRequestData", "empty RequestDataRequestData");
        }
        const nlohmann::json* requestDataResponseData = objectMember(*requestData, "ResponseData");
        if (!requestDataResponseData) {
            return fail("empty RequestDataResponseData", "empty RequestDataResponseData");
        }
        const nlohmann::json* responseData = objectMember(answerClaims, "ResponseData");
        if (!responseData) {
            return fail("empty ResponseData", "empty ResponseData");
        }
        // The command acted on is the one in the server's verified answer, not the one in the
        // caller's request.
        const std::string command = textOf(answerClaims, "Command");
        CommonLogPrintln({"[INFO] Work : Response : Command : " + command});
        if (command == "info") {
            WorkInfo(reply_.Result);
        } else if (command == "applogin") {
            // Gets the claims of the caller's token as well as the three objects from the answer,
            // and writes into the Result that already holds "Extra". On an error the caller sees
            // only the short text; the detail goes to the log.
            const auto [shortText, error] =
                WorkAppLogin(request_.caller, claims, *requestDataRequestData,
                             *requestDataResponseData, *responseData, reply_.Result);
            if (error) {
                CommonLogPrintln({"[ERROR] Work : work error : " + command + " : " + shortText +
                                  " : " + *error});
                reply_.Error = shortText;
            }
        } else {
            CommonLogPrintln({"[ERROR] Work : work error : " + command +
                              " :  : not allow Response Command : " + command});
        }
        return std::move(reply_);
    }

    const AgentSettings& settings_;
    const WorkRequest& request_;
    workReturnInfo reply_;
};

}  // namespace

// A new run for each call keeps the reply private to it, so calls on several threads share only
// the settings, which are not changed here.
workReturnInfo handler::Work(const WorkRequest& request) const {
    return WorkRun(settings, request).run();
}

}  // namespace agent

/*
 * Checks a three-part token in a fixed order: split at the dots, decode the header, choose the
 * digest from it, compare the HMAC, and only then decode the claims and test their times. Each
 * step returns its own error text at once, so claims are not parsed until the signature has
 * matched. The helpers report failure through empty optionals or error texts.
 */
#include "common_func_jwt.h"

#include <map>
#include <optional>

#include "common_crypt_base64.h"
#include "common_crypt_func.h"
#include "common_func_json.h"

namespace nemrixlib {
namespace {

using R = Result<JwtToken>;

// The accepted algorithms. A header naming any other one, "none" included, finds no entry and is
// refused before an HMAC is computed. The descriptions algText gives for missing, non-text or long
// values match no key either.
const std::map<std::string, std::string, std::less<>> kHmacDigests = {
    {"HS256", "SHA256"}, {"HS384", "SHA384"}, {"HS512", "SHA512"}};

// The header is not verified yet: a short text algorithm is named, anything else only described,
// never written out (it may be huge or deeply nested).
std::string algText(const nlohmann::json& header) {
    constexpr std::size_t kLongestName = 32;
    const auto alg = header.find("alg");
    if (alg == header.end()) {
        return "<nil>";
    }
    if (!alg->is_string()) {
        return std::string("<") + alg->type_name() + ">";
    }
    const auto& name = alg->get_ref<const std::string&>();
    return name.size() <= kLongestName ? name
                                       : "<string of " + std::to_string(name.size()) + " bytes>";
}

// Bad Base64, bad JSON and too deep nesting all end as nullopt, so callers can't tell them apart.
std::optional<nlohmann::json> decodeJsonSegment(std::string_view segment) {
    const auto bytes = CommonCryptBase64RawUrlDecode(segment);
    if (!bytes.ok()) {
        return std::nullopt;
    }
    return CommonFuncParseJson(bytes.value);
}

// A present time claim must be a number that accepts now; failure is the error otherwise.
Error checkTimeClaim(const nlohmann::json& claims, const char* name, double now,
                     bool (*accepts)(double now, double claim), const char* failure) {
    const auto claim = claims.find(name);
    if (claim == claims.end()) {
        return std::nullopt;
    }
    if (!claim->is_number()) {
        return std::string("claim ") + name + " is not a number";
    }
    if (!accepts(now, claim->get<double>())) {
        return std::string(failure);
    }
    return std::nullopt;
}

// Compares in whole seconds with no leeway. With exp 1000 a token passes at 999 and fails at 1000;
// with iat or nbf 1000 it passes from 1000 on. The first failing claim decides the error.
Error checkTimeClaims(const nlohmann::json& claims, std::chrono::system_clock::time_point now) {
    const double seconds = static_cast<double>(
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    if (auto error = checkTimeClaim(
            claims, "exp", seconds, [](double at, double exp) { return at < exp; },
            "token is expired")) {
        return error;
    }
    if (auto error = checkTimeClaim(
            claims, "iat", seconds, [](double at, double iat) { return at >= iat; },
            "token used before issued")) {
        return error;
    }
    return checkTimeClaim(
        claims, "nbf", seconds, [](double at, double nbf) { return at >= nbf; },
        "token is not valid yet");
}

}  // namespace

Result<JwtToken> CommonFuncParseJwtTokenWithHMAC(std::string_view key, std::string_view token,
                                                 std::chrono::system_clock::time_point now) {
    // For "a.b.c" the dots are at 1 and 3: the signed part is "a.b", the claims are the one
    // character from 2, and the signature starts at 4. A missing first dot carries npos over to
    // secondDot, and a third dot is refused.
    const std::size_t firstDot = token.find('.');
    const std::size_t secondDot =
        firstDot == std::string_view::npos ? firstDot : token.find('.', firstDot + 1);
    if (secondDot == std::string_view::npos ||
        token.find('.', secondDot + 1) != std::string_view::npos) {
        return R::failure("token contains an invalid number of segments");
    }
    // The HMAC covers the encoded text as received, including the dot; encoding the decoded JSON
    // again could give different bytes.
    const std::string_view signedPart = token.substr(0, secondDot);
    const auto header = decodeJsonSegment(token.substr(0, firstDot));
    if (!header || !header->is_object()) {
        return R::failure("token header is malformed");
    }
    const auto digest = kHmacDigests.find(algText(*header));
    if (digest == kHmacDigests.end()) {
        return R::failure("Unexpected signing method: " + algText(*header));
    }
    const auto signature = CommonCryptBase64RawUrlDecode(token.substr(secondDot + 1));
    // A signature of the wrong length fails here too, since the comparison checks sizes first.
    if (!signature.ok() ||
        !CommonCryptFuncEqualConstantTime(CommonCryptFuncHmac(digest->second, key, signedPart),
                                          signature.value)) {
        return R::failure("signature is invalid");
    }
    auto claims = decodeJsonSegment(token.substr(firstDot + 1, secondDot - firstDot - 1));
    if (!claims) {
        return R::failure("token claims are malformed");
    }
    // Valid JSON such as an array or a number gets this far and has its own error, apart from
    // claims that don't parse.
    if (!claims->is_object()) {
        return R::failure("Invalid JwtToken");
    }
    if (auto error = checkTimeClaims(*claims, now)) {
        return R::failure(*error);
    }
    return R::success(JwtToken{std::string(token), *header, std::move(*claims)});
}

}  // namespace nemrixlib

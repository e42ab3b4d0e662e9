// Tokens made with PyJWT 2.6 under the key "head-of-twenty-one-chAPP-1zz".
#include <gtest/gtest.h>

#include "common_func_jwt.h"

namespace {

using nemrixlib::CommonFuncParseJwtTokenWithHMAC;

// Shared by the rows that must fail for some reason other than the key; only the first refusal row
// uses a different one.
const std::string kKey = "head-of-twenty-one-chAPP-1zz";

TEST(JwtHmac, AcceptsTheThreeHmacMethods) {
    // Adjacent string literals join into one, so a token may span several source lines and only
    // the commas separate the three tokens.
    for (const char* token :
         {"eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJBcHBJRCI6IkFQUC0xIiwiTm9uY2UiOiJuMSJ9."
          "2b0iunbACvHPt1USc0nWe97flJN0BATiwjzT2mbNCbg",
          "eyJhbGciOiJIUzM4NCIsInR5cCI6IkpXVCJ9.eyJBcHBJRCI6IkFQUC0xIiwiTm9uY2UiOiJuMSJ9."
          "eOuCapE6D05Q9W91eXNFOdS2BoZKulUFy6Uqxyvf8SRPRIG4Tilq-ebGSSEg6f7B",
          "eyJhbGciOiJIUzUxMiIsInR5cCI6IkpXVCJ9.eyJBcHBJRCI6IkFQUC0xIiwiTm9uY2UiOiJuMSJ9.qYZE-"
          "uYNC0qUXUUF1IFIx__aN2BIzy1p5fzXmgSjhfwdU92-UuWPiD0r66nvjJ6cXTk0jA8UTntd9vhAyPDofw"}) {
        const auto parsed = CommonFuncParseJwtTokenWithHMAC(kKey, token);
        // The streamed text is built only when the assertion fails, so the error is dereferenced
        // for a failed parse and never for a good one.
        ASSERT_TRUE(parsed.ok()) << *parsed.error;
        // at() throws on a missing claim, which the test framework reports as a failure too.
        EXPECT_EQ(parsed.value.claims.at("AppID"), "APP-1");
        EXPECT_EQ(parsed.value.claims.at("Nonce"), "n1");
    }
}

TEST(JwtHmac, RefusesForgedMalformedAndOutOfTimeTokens) {
    struct Case {
        const char* name;
        std::string key;
        std::string token;
        std::string error;  // "" where only the failure matters
    };
    // Four rows fix the exact error text. The two method rows show that a method outside the
    // accepted ones is reported by its name, not as a bad signature.
    const std::vector<Case> cases = {
        {"other key", "another-key",
         "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJBcHBJRCI6IkFQUC0xIiwiTm9uY2UiOiJuMSJ9."
         "2b0iunbACvHPt1USc0nWe97flJN0BATiwjzT2mbNCbg",
         "signature is invalid"},
        {"RS256", kKey,
         "eyJhbGciOiJSUzI1NiIsInR5cCI6IkpXVCJ9.eyJBcHBJRCI6IkFQUC0xIiwiTm9uY2UiOiJuMSJ9.NYJ76etQ",
         "Unexpected signing method: RS256"},
        {"none", kKey,
         "eyJhbGciOiJub25lIiwidHlwIjoiSldUIn0.eyJBcHBJRCI6IkFQUC0xIiwiTm9uY2UiOiJuMSJ9.",
         "Unexpected signing method: none"},
        {"expired", kKey,
         "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJBcHBJRCI6ImEiLCJleHAiOjEwMDB9.NrY6Ma-"
         "LKlVgL6gj0RxX4FAYm97ApWWhEOrvsVaMcj0",
         ""},
        {"not yet valid", kKey,
         "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJBcHBJRCI6ImEiLCJuYmYiOjQxMDI0NDQ4MDB9."
         "uKlHUDenFE5EwAS2oqSVaQrtuvani7M754rEv3XoZhc",
         ""},
        {"issued in the future", kKey,
         "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJBcHBJRCI6ImEiLCJpYXQiOjQxMDI0NDQ4MDB9."
         "X61CgxfSDTotMW6dV-"
         "vqDkb4mA8Bf-dNOfYYNSpCdD4",
         ""},
        {"exp not a number", kKey,
         "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJBcHBJRCI6ImEiLCJleHAiOiJzb29uIn0.5_"
         "kGXDbTzCrNIP6FPABWw01dTa8BAFO4XqAiXPqYAuQ",
         ""},
        {"claims an array", kKey,
         "eyJhbGciOiAiSFMyNTYiLCAidHlwIjogIkpXVCJ9.WyJBcHBJRCJd."
         "mPXI7BoxAAck0LlP4mbr7eyEtkY14-LVWW8gxyBskgQ",
         "Invalid JwtToken"},
        {"two segments", kKey, "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJBcHBJRCI6ImEifQ", ""},
        {"empty", kKey, "", ""},
    };
    for (const auto& test : cases) {
        // No time is passed here, so the time-related rows are judged without a fixed moment;
        // their claims must lie far from the present.
        const auto parsed = CommonFuncParseJwtTokenWithHMAC(test.key, test.token);
        ASSERT_FALSE(parsed.ok()) << test.name;
        // Dereferencing the error is sound here because the assertion above has already stopped
        // the test for a token that parsed.
        if (!test.error.empty()) {
            EXPECT_EQ(*parsed.error, test.error) << test.name;
        }
    }
}

TEST(JwtHmac, TimeClaimsInsideTheirWindowPass) {
    const auto parsed = CommonFuncParseJwtTokenWithHMAC(
        kKey,
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
        "eyJBcHBJRCI6ImEiLCJleHAiOjQxMDI0NDQ4MDAsImlhdCI6MTAwMCwibmJmIjoxMDAwfQ."
        "IQlwBnvO4OwX0TEW4rguND5ZfVuW6OuipzDankOebyE");
    // On success there may be no error to print, hence value_or.
    EXPECT_TRUE(parsed.ok()) << parsed.error.value_or("");
}

// The bound is exclusive: with exp 1000 the token passes at second 999 and is refused at 1000. It
// is the same token as in the expired row above, so its signature is good and time alone decides.
TEST(JwtHmac, ExpiresAtItsExpTime) {
    const std::string token =
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJBcHBJRCI6ImEiLCJleHAiOjEwMDB9.NrY6Ma-"
        "LKlVgL6gj0RxX4FAYm97ApWWhEOrvsVaMcj0";  // exp 1000
    // Counts the seconds from the clock's epoch, the scale on which exp is given.
    const auto at = [](int seconds) {
        return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
    };
    EXPECT_TRUE(CommonFuncParseJwtTokenWithHMAC(kKey, token, at(999)).ok());
    EXPECT_FALSE(CommonFuncParseJwtTokenWithHMAC(kKey, token, at(1000)).ok());
}

}  // namespace

/*
 * Checks the JSON texts in both directions. readJson fills the struct it is given and returns an
 * optional error, so EXPECT_FALSE on it means the text was read. writeJson has two layouts:
 * compact in field order for AgentParam and XDataInfo, indented for the replies.
 */
#include <gtest/gtest.h>

#include "info.h"

namespace {

using namespace agentinfo;

TEST(ReadCallerParam, MatchesKeysWithoutCaseAndIgnoresUnknownOnes) {
    CallerParam param;
    EXPECT_FALSE(readJson(R"({"appid":"A","TOKEN":"T","info":"I","other":5})", param));
    EXPECT_EQ(param.AppID, "A");
    EXPECT_EQ(param.Token, "T");
    EXPECT_EQ(param.Info, "I");
}

TEST(ReadCallerParam, LaterKeyForTheSameFieldWins) {
    CallerParam param;
    EXPECT_FALSE(readJson(R"({"AppID":"first","appid":"second"})", param));
    EXPECT_EQ(param.AppID, "second");
}

TEST(ReadCallerParam, RefusesWhatIsNotAnObjectOfTexts) {
    // One body for each way to fail: a number or an object where a text belongs, an array at the
    // top, an object cut short, no JSON at all, and text after a complete object.
    for (const char* body : {R"({"AppID":5})", R"({"Token":{}})", R"([1,2])", R"({"AppID":"A")",
                             "not json", R"({"AppID":"A"} trailing)"}) {
        CallerParam param;
        EXPECT_TRUE(readJson(body, param).has_value()) << body;
    }
    CallerParam param;
    // Null is no error at either level, neither as the whole text nor as a field's value.
    EXPECT_FALSE(readJson("null", param));
    EXPECT_FALSE(readJson(R"({"AppID":null})", param));
}

TEST(ReadAgentReturnInfo, ReadsEveryFieldAndIsStrictAboutKinds) {
    AgentReturnInfo answer;
    EXPECT_FALSE(readJson(R"({"error":"","result":{"k":[1,"x"]},"Agent":{"Port":57880,
        "RateLimitPerSec":3,"ExpireSec":60,"AppInstallSite":"s","AppInstallURL":"u"},
        "Info":"abc"})",
                          answer));
    // The JSON library reads a brace list of pairs that start with a text as an object, and {1,
    // "x"} as an array, so this is {"k":[1,"x"]}.
    EXPECT_EQ(answer.Result, (nlohmann::json{{"k", {1, "x"}}}));
    EXPECT_EQ(answer.Agent.Port, 57880);
    EXPECT_EQ(answer.Agent.AppInstallURL, "u");
    EXPECT_EQ(answer.Info, "abc");

    // An error names the path from the struct down to the field. 1.5 is refused as "number"
    // because an int field takes no fraction.
    const std::pair<const char*, const char*> refused[] = {
        {R"({"Agent":{"Port":"57880"}})",
         "cannot read string into field AgentReturnInfo.Agent.Port of type int"},
        {R"({"Agent":{"Port":1.5}})",
         "cannot read number into field AgentReturnInfo.Agent.Port of type int"},
        {R"({"Result":[1]})", "cannot read array into field AgentReturnInfo.Result of type object"},
        {R"({"Agent":7})", "cannot read number into field AgentReturnInfo.Agent of type object"},
        {R"({"Error":false})",
         "cannot read boolean into field AgentReturnInfo.Error of type string"},
        {R"("text")", "cannot read string into field AgentReturnInfo of type object"},
    };
    for (const auto& [body, error] : refused) {
        AgentReturnInfo other;
        EXPECT_EQ(readJson(body, other).value_or("<none>"), error) << body;
    }
}

// In the last case only the quote, the backslash and control characters below 0x20 are escaped;
// "/" and 0x7f stay. The byte 0xff is not valid UTF-8 and becomes the replacement character, bytes
// ef bf bd.
TEST(WriteJson, AgentParamIsCompactInFieldOrder) {
    EXPECT_EQ(writeJson(AgentParam{"A", "T", "I", "X"}),
              R"({"AppID":"A","Token":"T","Info":"I","XData":"X"})");
    EXPECT_EQ(writeJson(XDataInfo{"https://app.example"}), R"({"Origin":"https://app.example"})");
    // Texts that need escaping are written as the JSON library writes them.
    EXPECT_EQ(writeJson(AgentParam{"A\"b/", "T\\", "I\n\x01\x7f", "X\xc3\xa9\xff"}),
              "{\"AppID\":\"A\\\"b/\",\"Token\":\"T\\\\\",\"Info\":\"I\\n\\u0001\x7f\","
              "\"XData\":\"X\xc3\xa9\xef\xbf\xbd\"}");
}

TEST(WriteJson, RepliesAreIndentedByTwoWithSortedKeys) {
    workReturnInfo reply;
    reply.Result = {{"Version", "1"}, {"Extra", {{"b", 1}, {"a", 2}}}};
    // Keys are set as Version, Extra and b, a, but come out sorted at both levels. An empty Error
    // is still written.
    EXPECT_EQ(writeJson(reply),
              "{\n  \"Error\": \"\",\n  \"Result\": {\n    \"Extra\": {\n      \"a\": 2,\n"
              "      \"b\": 1\n    },\n    \"Version\": \"1\"\n  }\n}");
    EXPECT_EQ(writeJson(serverReturnInfo{"not allow host"}),
              "{\n  \"Error\": \"not allow host\"\n}");
}

}  // namespace

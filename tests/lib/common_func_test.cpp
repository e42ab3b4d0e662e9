/*
 * Checks small helpers by comparing their results with fixed expectations: text and nesting depth
 * of JSON, padding, choice of the client address, merging of objects, path existence and the
 * format of a log line. Several tests are tables run through one loop, with the input printed on a
 * mismatch so that the failing row can be found. One test swaps the shared log output for a
 * capturing one and has to put it back before it ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common_file_func.h"
#include "common_func.h"
#include "common_func_json.h"
#include "common_log.h"
#include "common_string_func.h"

namespace {

using namespace nemrixlib;

// Collects the lines in one string that a test can search after the log has let go of this output.
class CapturedLog : public LogOutput {
public:
    void write(std::string_view line) override { text += line; }
    std::string text;
};

TEST(StringValue, GivesTheShortestTextOfEachKind) {
    // The rows mark where plain digits give way to an exponent: 1e20 is still written out while
    // 1e21 is not, and 0.000001 stays plain while 1e-7 becomes 1e-07. A whole floating number
    // loses its fraction, so 7.0 gives 7.
    const std::vector<std::pair<nlohmann::json, std::string>> cases = {
        {"text", "text"},
        {7, "7"},
        {7.0, "7"},
        {-12, "-12"},
        {0.1, "0.1"},
        {1234567.0, "1234567"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1e-7, "1e-07"},
        {0.000001, "0.000001"},
        {nullptr, ""},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(CommonFuncStringValue(value), expected) << value.dump();
    }
}

TEST(StringValue, OtherKindsGiveEmptyTextAndALogLine) {
    auto log = std::make_shared<CapturedLog>();
    CommonLogSetOutput(log);
    EXPECT_EQ(CommonFuncStringValue(true), "");
    EXPECT_EQ(CommonFuncStringValue(nlohmann::json::object({{"a", 1}})), "");
    // Detaches the capture before the checks, so later tests do not write into it; the text stays
    // readable because this test still owns the object.
    CommonLogSetOutput(nullptr);
    // Searches instead of comparing whole lines, as the start of a line is not fixed. The newline
    // in the pattern makes the kind the last part.
    EXPECT_NE(log->text.find("[ERROR] CommonFuncStringValue : true : true : bool\n"),
              std::string::npos)
        << log->text;
    EXPECT_NE(log->text.find(R"([ERROR] CommonFuncStringValue : {"a":1} : {"a":1} : object)"),
              std::string::npos);
}

TEST(PadStr, PadsEachSide) {
    struct Case {
        std::string text;
        std::size_t length;
        std::string pad;
        std::string side;
        std::string expected;
    };
    // An odd remainder goes to the right under BOTH: 6 - 3 leaves 3 characters, 1 on the left and
    // 2 on the right. A text longer than the length is not cut, an empty pad changes nothing, and
    // an unknown side gives empty text.
    const std::vector<Case> cases = {
        {"abc", 6, "0", "LEFT", "000abc"},  {"abc", 6, "0", "RIGHT", "abc000"},
        {"abc", 6, "xy", "BOTH", "xabcxy"}, {"abc", 7, "xy", "LEFT", "xyxyabc"},
        {"abc", 2, "0", "LEFT", "abc"},     {"abc", 6, "0", "MIDDLE", ""},
        {"abc", 6, "", "LEFT", "abc"},      {"", 4, "ab", "RIGHT", "abab"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(CommonStringFuncPadStr(test.text, test.length, test.pad, test.side),
                  test.expected)
            << test.text << " " << test.length << " '" << test.pad << "' " << test.side;
    }
}

TEST(RemoteRealIP, PrefersForwardedThenRealIpThenPeer) {
    EXPECT_EQ(CommonFuncRemoteRealIP("10.0.0.1, 10.0.0.2", "10.9.9.9", "127.0.0.1"), "10.0.0.1");
    // The list is split at a comma followed by a space, so one joined by bare commas comes back
    // whole.
    EXPECT_EQ(CommonFuncRemoteRealIP("10.0.0.1,10.0.0.2", "", "127.0.0.1"), "10.0.0.1,10.0.0.2");
    EXPECT_EQ(CommonFuncRemoteRealIP("", "10.9.9.9", "127.0.0.1"), "10.9.9.9");
    EXPECT_EQ(CommonFuncRemoteRealIP("", "", "::1"), "::1");
}

TEST(MapCopy, OverwritesEqualKeys) {
    nlohmann::json target = {{"a", 1}, {"b", 2}};
    CommonFuncMapCopy({{"b", 3}, {"c", {{"d", true}}}}, target);
    EXPECT_EQ(target, (nlohmann::json{{"a", 1}, {"b", 3}, {"c", {{"d", true}}}}));
}

TEST(FileExist, OnlyAMissingPathIsFalse) {
    const auto folder = std::filesystem::temp_directory_path() / "nemrix-lib-file-exist";
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // checks.
    std::ofstream(folder / "present") << "x";
    EXPECT_TRUE(CommonFileFuncFileExist(folder / "present"));
    EXPECT_TRUE(CommonFileFuncFileExist(folder));
    EXPECT_FALSE(CommonFileFuncFileExist(folder / "absent"));
    EXPECT_FALSE(CommonFileFuncFileExist(""));
    std::filesystem::remove_all(folder);
}

TEST(JsonDepth, CountsOnlyBracketsOutsideStrings) {
    // The limit is 2. In the row with two backslashes the first escapes the second, so the next
    // quote closes the string and the brackets after it count. An escaped quote keeps the string
    // open, an unclosed string hides its brackets to the end, and surplus closing brackets are no
    // failure.
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"([[1],{"a":2}])", true},
        {R"([[[1]]])", false},
        {R"({"a":{"b":{"c":1}}})", false},
        {R"(["[[[[", "{{{{"])", true},
        {R"(["\"[[[[", 1])", true},
        {R"(["\\", [[[1]]]])", false},
        {R"(["ends in \)", true},
        {R"(["open [[[[)", true},
        {R"(]]]][[)", true},
        {R"("a"[[["b"]]])", false},
        {"", true},
    };
    for (const auto& [text, within] : cases) {
        EXPECT_EQ(CommonFuncJsonDepthWithin(text, 2), within) << text;
    }
}

TEST(LogLine, JoinsPartsWithSingleSpacesAfterTheLocalTime) {
    std::tm local{};
    // tm counts years from 1900 and months from 0, so these fields mean January 2024.
    local.tm_year = 2024 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 31;
    local.tm_hour = 8;
    local.tm_min = 5;
    local.tm_sec = 9;
    // Lets mktime work out daylight saving itself, so the expected local time holds in whichever
    // zone the test runs.
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
    // The first part ends in a space of its own, which with the joining space makes two before the
    // number.
    EXPECT_EQ(CommonLogFormatLine(when, {"[INFO] Starting Server : ", "57880"}),
              "2024/01/31 08:05:09 [INFO] Starting Server :  57880\n");
}

}  // namespace

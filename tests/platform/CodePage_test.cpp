#include "CodePage.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "TempUserFolders.h"

namespace {

using namespace platform::codepage;

TEST(CodePage, KoreanTextRoundTripsThroughCp949) {
    const std::string korean = "제플로 메신저: 한국어 ABC";
    const std::string bytes = fromUtf8(korean, "CP949");
    EXPECT_EQ(bytes.substr(bytes.size() - 10), "\xC7\xD1\xB1\xB9\xBE\xEE ABC");
    EXPECT_EQ(toUtf8(bytes, "CP949"), korean);
}

TEST(CodePage, WhatCannotBeConvertedIsSubstituted) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> fromUtf8Cases{
        {"A\xF0\x9F\x98\x80"
         "B",
         "A?B"},                                    // emoji: not in CP949
        {"\xE0\xB8\x81\xED\x95\x9C", "?\xC7\xD1"},  // Thai letter, then a Hangul syllable
        {"\xE4"
         "a",
         "?a"},           // broken UTF-8 keeps the next character
        {"x\xC3", "x?"},  // cut at the end
    };
    for (const auto& [input, expected] : fromUtf8Cases) {
        EXPECT_EQ(fromUtf8(input, "CP949"), expected) << input;
    }
    const std::vector<Case> toUtf8Cases{
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC7\xD1\xB0", "\xED\x95\x9C\xEF\xBF\xBD"},  // a lead byte without its trail byte
    };
    for (const auto& [input, expected] : toUtf8Cases) {
        EXPECT_EQ(toUtf8(input, "CP949"), expected) << input;
    }
}

// glibc consumes "\xA2\xE8" whole before reporting it: at the end the length wrapped, and in
// the middle the byte after it was lost. Every position must keep every good byte.
TEST(CodePage, ABadPairConsumedByTheConverterLosesNoFollowingByte) {
    const std::string good =
        "AB\xC7\xD1"
        "cd";  // "AB한cd"
    const std::string goodUtf8 = toUtf8(good, "CP949");
    const std::string replacement = "\xEF\xBF\xBD";
    for (std::size_t at = 0; at <= good.size(); at += (at == 2 ? 2 : 1)) {
        const std::string input = good.substr(0, at) + "\xA2\xE8" + good.substr(at);
        const std::string expected =
            toUtf8(good.substr(0, at), "CP949") + replacement + toUtf8(good.substr(at), "CP949");
        EXPECT_EQ(toUtf8(input, "CP949"), expected) << "at " << at;
    }
    EXPECT_EQ(toUtf8("\xA2\xE8\xA2\xE8", "CP949"), replacement + replacement);
    EXPECT_EQ(goodUtf8,
              "AB\xED\x95\x9C"
              "cd");
}

TEST(CodePage, ConfiguredCodePageIsUsed) {
    TempUserFolders folders;
    folders.unset("NEMRIX_CODEPAGE");
    EXPECT_EQ(systemCodePage(), "CP949");
    EXPECT_EQ(fromUtf8("한"), "\xC7\xD1");

    folders.set("NEMRIX_CODEPAGE", "ISO-8859-1");
    EXPECT_EQ(systemCodePage(), "ISO-8859-1");
    EXPECT_EQ(fromUtf8("é한"), "\xE9?");
    EXPECT_EQ(toUtf8("\xE9"), "é");
}

TEST(CodePage, UnknownCodePageIsAnError) {
    EXPECT_THROW(fromUtf8("a", "NO-SUCH-CODEPAGE"), std::invalid_argument);
    EXPECT_THROW(toUtf8("a", "NO-SUCH-CODEPAGE"), std::invalid_argument);
}

}  // namespace

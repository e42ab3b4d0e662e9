/*
 * Checks the text helpers with tables of inputs and expected results: sizes, lists, file names,
 * addresses, time spans and version numbers. The tests share no state, and most of them loop over
 * pairs or tuples and print the failing input. The tables concentrate on edges, such as empty
 * text, missing parts and positions out of range, so they also define what callers get there.
 * Helpers that fill a list are given one that already has an item, to show that they append.
 */
#include "uCommon_text.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

TEST(CommonText, FileSizeTextAtTheUnitBoundaries) {
    // The unit is chosen from the byte count before rounding: 1048575 is still below 1048576, so
    // it stays in KB, and 1023.999 rounds to "1024.00 KB". Bytes have no decimals, and a negative
    // size gives "0 KB".
    const std::vector<std::pair<qint64, QString>> cases = {
        {0, "0 Byte"},
        {1023, "1023 Byte"},
        {1024, "1.00 KB"},
        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},
        {1073741823, "1024.00 MB"},
        {1073741824, "1.00 GB"},
        {5LL * 1073741824 + 536870912, "5.50 GB"},
        {-1, "0 KB"},
    };
    for (const auto& [size, text] : cases) {
        EXPECT_EQ(TCommonClass::GetFileSizeText(size), text) << size;
    }
}

TEST(CommonText, SplitTextAppendsEveryPartIncludingEmptyOnes) {
    // A text with n separators gives n + 1 parts, so "a,b," gives three with the last one empty,
    // and an empty text gives one empty part.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"", {""}},          {"a", {"a"}},
        {"a,b", {"a", "b"}}, {"a,b,", {"a", "b", ""}},
        {",a", {"", "a"}},   {"a,,b", {"a", "", "b"}},
    };
    for (const auto& [text, parts] : cases) {
        QStringList list{"kept"};
        TCommonClass::SplitText(text, ",", list);
        EXPECT_EQ(list, QStringList{"kept"} + parts) << text.toStdString();
    }
}

TEST(CommonText, TokenByIndex) {
    // An index past the end gives an empty text, while a negative one is taken as the first: -4
    // gives "a".
    const std::vector<std::tuple<QString, int, QString>> cases = {
        {"a|b|c", 0, "a"}, {"a|b|c", 2, "c"}, {"a|b|c", 3, ""}, {"a|b|c", -4, "a"}, {"", 0, ""},
    };
    for (const auto& [text, index, token] : cases) {
        EXPECT_EQ(TCommonClass::GetTokenByIndex(text, "|", index), token) << index;
    }
}

TEST(CommonText, NamesAndDots) {
    EXPECT_EQ(TCommonClass::GetTextBeforeDot("1.2.3"), "1");
    EXPECT_EQ(TCommonClass::GetTextBeforeDot("nodot"), "nodot");
    EXPECT_EQ(TCommonClass::GetFileExtNoDot("photo.final.JPG"), "JPG");
    // The dot belongs to a folder name and must not be taken for the start of an extension.
    EXPECT_EQ(TCommonClass::GetFileExtNoDot("/a.d/noext"), "");
    EXPECT_EQ(TCommonClass::GetFileExtNoDot("name."), "");
}

TEST(CommonText, ReplaceAllDoesNotRescanReplacements) {
    // Three letters each become two, giving six; scanning the inserted text again would find "a"
    // without end. Matching respects case, and an empty search text leaves the input as it is.
    EXPECT_EQ(TCommonClass::ReplaceAllW("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(TCommonClass::ReplaceAllW("Ab ab AB", "ab", "x"), "Ab x AB");
    EXPECT_EQ(TCommonClass::ReplaceAllW("abc", "", "x"), "abc");
    EXPECT_EQ(TCommonClass::ReplaceAllW(QString::fromUtf8("가나가"), QString::fromUtf8("가"), "-"),
              QString::fromUtf8("-나-"));
}

TEST(CommonText, UrlRootAndLastPart) {
    // Scheme and port are kept and the result ends in one slash, added when the address has none.
    // An empty address stays empty and does not become "/".
    const std::vector<std::pair<QString, QString>> roots = {
        {"http://host:8080/path/page?x=1", "http://host:8080/"},
        {"https://h/", "https://h/"},
        {"http://host", "http://host/"},
        {"host", "host/"},
        {"host/a/b", "host/"},
        {"", ""},
    };
    for (const auto& [address, root] : roots) {
        EXPECT_EQ(TCommonClass::GetUrlRoot(address), root) << address.toStdString();
    }
    // The expected parts begin after the last slash, backslash, equals sign or ampersand,
    // whichever comes latest, so a query gives its last value: "a=1&flag" gives "flag".
    const std::vector<std::pair<QString, QString>> lastParts = {
        {"http://h/a/file.zip", "file.zip"},
        {"http://h/get?name=value", "value"},
        {"http://h/get?a=1&flag", "flag"},
        {"C:\\dir\\file.txt", "file.txt"},
        {"plain", "plain"},
        {"ends/", ""},
    };
    for (const auto& [address, last] : lastParts) {
        EXPECT_EQ(TCommonClass::GetUrlLastPart(address), last) << address.toStdString();
    }
}

TEST(CommonText, SlashHelpers) {
    EXPECT_TRUE(TCommonClass::IsSlashAt("a/b", 1));
    EXPECT_FALSE(TCommonClass::IsSlashAt("a/b", 0));
    // Index 3 is one past the last character; positions outside the text give false and are not an
    // error.
    EXPECT_FALSE(TCommonClass::IsSlashAt("a/b", 3));
    EXPECT_FALSE(TCommonClass::IsSlashAt("a/b", -1));
    EXPECT_EQ(TCommonClass::IncludeTrailingSlash("a"), "a/");
    EXPECT_EQ(TCommonClass::IncludeTrailingSlash("a/"), "a/");
}

TEST(CommonText, UrlParamsDecodeAndSplitLikeADelimitedList) {
    QStringList params{"kept"};
    // Splitting comes before decoding: the plus sign turns into a space inside "name=Kim Min"
    // without breaking it, while a plain space separates items just like an ampersand, even
    // between quotes.
    TCommonClass::GetURLParams("http://h/p?name=Kim+Min&city=%EC%84%9C%EC%9A%B8&q=\"a b\"&x=1 y=2",
                               params);
    EXPECT_EQ(params, QStringList({"kept", "name=Kim Min", QString::fromUtf8("city=서울"), "q=\"a",
                                   "b\"", "x=1", "y=2"}));
}

TEST(CommonText, TimeSpanText) {
    // Fractions are cut off, not rounded, so 59.6 gives 59. Hours and minutes are left out when
    // zero, but seconds are shown: 3601 has no minutes part, and 7320 is 2 hours, 2 minutes and 0
    // seconds.
    const std::vector<std::pair<double, const char*>> cases = {
        {0, "0초"},
        {0.4, "0초"},
        {59.6, "59초"},
        {61, "1분 1초"},
        {120, "2분 0초"},
        {3600, "1시간 0초"},
        {3601, "1시간 1초"},
        {3661, "1시간 1분 1초"},
        {7320, "2시간 2분 0초"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(TCommonClass::GetTimeSpanText(seconds), QString::fromUtf8(text)) << seconds;
    }
}

TEST(CommonText, NewerVersionComparesThreeNumbers) {
    // Parts are compared as numbers, so 10 is newer than 3. Fewer than three numbers on either
    // side gives false, a fourth is ignored, surrounding blanks do not matter, and the part "x"
    // counts as 0, which makes "1.x.1" older than "1.0.2".
    const std::vector<std::tuple<QString, QString, bool>> cases = {
        {"1.0.3", "1.0.10", true},     {"1.0.10", "1.0.3", false},   {"1.2.3", "1.2.3", false},
        {"1.9.9", "2.0.0", true},      {"1.0", "1.0.1", false},      {"1.0.1", "1.1", false},
        {"1.0.1.5", "1.0.1.9", false}, {" 1.0.1 ", "1.0.2\n", true}, {"1.x.1", "1.0.2", true},
        {"", "1.0.0", false},
    };
    for (const auto& [current, candidate, newer] : cases) {
        EXPECT_EQ(TCommonClass::IsNewerVersion(current, candidate), newer)
            << current.toStdString() << " -> " << candidate.toStdString();
    }
}

}  // namespace

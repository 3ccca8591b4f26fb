/*
 * Checks that splitting text at a set of delimiter characters gives the same tokens for byte
 * strings and for UString. One table of cases feeds a parameterized test that runs both splitters
 * on each row and compares them with one expected list. Separate tests cover what the table cannot
 * show: an output list that already holds tokens, and delimiters outside ASCII.
 */
#include "engine/core/SplitString.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace Tesk;

namespace {

// One table row; delimiters is a set of single characters, not one separator string, so ", "
// splits at a comma or a blank.
struct SplitCase {
    const char* name;
    std::string text;
    std::string delimiters;
    std::vector<std::string> tokens;
};

// Test names show the case, not its bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitStringTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStringTable, GivesTheTokens) {
    const SplitCase& c = GetParam();
    std::vector<std::string> out;
    splitString(c.text, c.delimiters, out);
    EXPECT_EQ(out, c.tokens);

    // c_str() passes no length, so a row with a zero byte inside would not suit this half of the
    // test.
    std::vector<UString> pieces =
        splitUString(UString(c.text.c_str()), UString(c.delimiters.c_str()));
    std::vector<std::string> asUtf8;
    for (const UString& piece : pieces)
        asUtf8.push_back(piece.toUtf8());
    EXPECT_EQ(asUtf8, c.tokens) << "splitUString";
}

// Runs of delimiters and those at either end yield no empty tokens: ",a, " gives just "a". The
// names become test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitStringTable,
    ::testing::Values(SplitCase{"Empty", "", ", ", {}},
                      SplitCase{"OnlyDelimiters", ", ,, ", ", ", {}},
                      SplitCase{"NoDelimiter", "abc", ", ", {"abc"}},
                      SplitCase{"LeadingTrailingRepeated", ",a, ", ", ", {"a"}},
                      SplitCase{"CommaAndBlank", "1, 2", ", ", {"1", "2"}},
                      SplitCase{"CommaAlone", "1,2", ", ", {"1", "2"}},
                      SplitCase{"DoubledDelimiters", "x,,y  z", ", ", {"x", "y", "z"}},
                      SplitCase{"SingleCharacterTokens", "a,b,c", ",", {"a", "b", "c"}},
                      SplitCase{
                          "BlankKeptWhenNotADelimiter", "one two,three", ",", {"one two", "three"}},
                      SplitCase{"UrlAtQueryCharacters",
                                "http://h/p.php?op=Get&k=v",
                                "?&=",
                                {"http://h/p.php", "op", "Get", "k", "v"}},
                      SplitCase{"NoDelimiterSet", "a,b", "", {"a,b"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(SplitString, ReplacesWhatTheListHeld) {
    std::vector<std::string> out = {"old", "tokens", "here"};
    splitString("new", ",", out);
    EXPECT_EQ(out, std::vector<std::string>({"new"}));
    splitString("", ",", out);
    EXPECT_TRUE(out.empty());
}

TEST(SplitUString, SplitsAtNonAsciiDelimitersAndKeepsCodePoints) {
    // pages of a sign split at "|", and a delimiter outside ASCII
    std::vector<UString> pages = splitUString(UString("\xC3\xA9t\xC3\xA9||hiver|"), UString("|"));
    // ASSERT stops the test here on a wrong size, before the indexing below could run past the
    // end.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_STREQ(pages[0].toUtf8(), "\xC3\xA9t\xC3\xA9");
    EXPECT_STREQ(pages[1].toUtf8(), "hiver");
    // The literal is broken before "b" because a hex escape takes every hex digit that follows,
    // and b is one.
    std::vector<UString> parts = splitUString(UString("a\xE2\x80\xA2"
                                                      "b"),
                                              UString("\xE2\x80\xA2"));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_STREQ(parts[1].toUtf8(), "b");
}

} // namespace

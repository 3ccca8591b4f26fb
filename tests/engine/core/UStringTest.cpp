/*
 * Checks UString as a sequence of code points with a UTF-8 form derived from it. Two parameterised
 * suites send byte strings through the constructor: well-formed ones must come back byte for byte,
 * malformed ones must turn into replacement characters. The other tests search, cut, edit, compare
 * and format texts, mostly reading the result through toUtf8, so a cached form that no longer
 * matches the code points shows up. Broken preconditions are expected to assert, and each such
 * test first calls ZV_REQUIRE_ASSERTS.
 */
#include "engine/core/UString.h"

#include "tests/support/TestAssert.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using Tesk::UString;

namespace {

// Copies exactly length() values, so the zero behind the text never appears in a comparison.
std::vector<int32_t> codePoints(const UString& text) {
    return std::vector<int32_t>(text.getChars(), text.getChars() + text.length());
}

// The constructor gets no length, so a 0 has to mark the end. The list is taken by value to add
// that 0 without touching the caller's, and an empty list becomes the 0 alone, which is the empty
// text. The vector is gone on return, so the text must hold its own copy.
UString fromCodePoints(std::vector<int32_t> chars) {
    chars.push_back(0);
    return UString(chars.data());
}

struct Utf8Case {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in its list.
    const char* name;
    std::string bytes;
    std::vector<int32_t> chars;
    bool asciiOnly;
};

// Test names show the case, not its bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.name;
}

class UStringUtf8RoundTrip : public ::testing::TestWithParam<Utf8Case> {};

// The code points are compared as well as the bytes, because a mistake made alike in decoding and
// encoding would cancel out in the round trip.
TEST_P(UStringUtf8RoundTrip, DecodesAndReencodesTheSameBytes) {
    const Utf8Case& c = GetParam();
    UString text(c.bytes.c_str());
    EXPECT_EQ(codePoints(text), c.chars);
    // Length counts code points, not bytes: 41 C3 A9 E2 82 AC is six bytes but has length 3.
    EXPECT_EQ(text.length(), static_cast<int32_t>(c.chars.size()));
    EXPECT_EQ(std::string(text.toUtf8()), c.bytes);
    EXPECT_EQ(text.isAsciiOnly(), c.asciiOnly);
    // and the other way: from code points to the same bytes
    EXPECT_EQ(std::string(fromCodePoints(c.chars).toUtf8()), c.bytes);
}

// The edge cases are the smallest and largest values of their length: 0x80 and 0x7FF in two bytes,
// 0x800 and 0xFFFF in three. As an example, C3 A9 gives (3 << 6) + 0x29 = 192 + 41 = 233. The
// six-byte form lies beyond Unicode's 0x10FFFF but must still survive: in FC 84 80 80 80 80 the
// second byte carries 4, and four more bytes of six bits follow, so the value is 4 << 24 = 1 <<
// 26.
INSTANTIATE_TEST_SUITE_P(
    Forms, UStringUtf8RoundTrip,
    ::testing::Values(
        Utf8Case{"Ascii", "abc", {97, 98, 99}, true},
        Utf8Case{"OneTwoThreeBytes", "\x41\xC3\xA9\xE2\x82\xAC", {65, 233, 8364}, false},
        Utf8Case{"FourBytesLargestCodePoint", "\xF4\x8F\xBF\xBF", {0x10FFFF}, false},
        Utf8Case{"FourBytesEmoji", "\xF0\x9F\x98\x80", {0x1F600}, false},
        Utf8Case{"TwoBytesEdges", "\xC2\x80\xDF\xBF", {0x80, 0x7FF}, false},
        Utf8Case{"ThreeBytesEdges", "\xE0\xA0\x80\xEF\xBF\xBF", {0x800, 0xFFFF}, false},
        Utf8Case{"SixBytes", "\xFC\x84\x80\x80\x80\x80", {1 << 26}, false},
        Utf8Case{"Empty", "", {}, true}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

TEST(UString, ByteOrderMarkIsSkippedAndNotKept) {
    // Decoded like other text, EF BB BF would be the code point 0xFEFF; the text would then have
    // two code points and not count as ASCII.
    UString text("\xEF\xBB\xBF\x41");
    EXPECT_EQ(codePoints(text), std::vector<int32_t>({65}));
    EXPECT_STREQ(text.toUtf8(), "A");
    EXPECT_TRUE(text.isAsciiOnly());
}

TEST(UString, ByteOrderMarkAloneGivesEmptyText) {
    EXPECT_EQ(UString("\xEF\xBB\xBF").length(), 0);
    // a cut-short mark is not a mark: the bytes decode as replacements
    EXPECT_EQ(UString("\xEF\xBB").length(), 2);
}

struct MalformedCase {
    const char* name;
    std::string bytes;
    // Holds one replacement for each byte that cannot be decoded, not one for each broken
    // sequence.
    std::vector<int32_t> chars;
};

// Test names show the case, not its bytes.
void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class UStringMalformedInput : public ::testing::TestWithParam<MalformedCase> {};

// Text from files and replies must never end the program; bytes that are not UTF-8 become
// replacement characters and decoding goes on after them.
TEST_P(UStringMalformedInput, DecodesLenientlyWithReplacementCharacters) {
    const MalformedCase& c = GetParam();
    UString text(c.bytes.c_str());
    EXPECT_EQ(codePoints(text), c.chars);
    // the cache is valid UTF-8 of what was decoded
    EXPECT_EQ(codePoints(UString(text.toUtf8())), c.chars);
}

const int32_t R = UString::kReplacementChar;

// Decoding resumes at the byte right after a bad one: in C3 41 the lead byte is replaced and the A
// survives, while E2 82 at the end gives two replacements. Some literals are split in two because
// a hex escape takes every hex digit that follows, so a "b" or "A" written directly behind it
// would become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Bytes, UStringMalformedInput,
    ::testing::Values(MalformedCase{"Utf16LittleEndianMark", "\xFF\xFE\x41", {R, R, 65}},
                      MalformedCase{"Utf16BigEndianMark", "\xFE\xFF\x41", {R, R, 65}},
                      // FF FE 00 00: the text ends at its first 0 byte
                      MalformedCase{"Utf32LittleEndianMark", std::string("\xFF\xFE", 2), {R, R}},
                      MalformedCase{"StrayContinuation",
                                    "a\x80"
                                    "b",
                                    {97, R, 98}},
                      MalformedCase{"LeadFollowedByAscii",
                                    "\xC3"
                                    "A",
                                    {R, 65}},
                      MalformedCase{"CutShortAtEnd", "x\xE2\x82", {120, R, R}},
                      MalformedCase{"FourByteLeadCutShort", "\xF0\x9F", {R, R}}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) {
        return std::string(info.param.name);
    });

TEST(UString, DefaultAndClearedTextsAreEmptyButUsable) {
    UString empty;
    EXPECT_EQ(empty.length(), 0);
    // An empty text still hands out a pointer to a 0, which lets its code points be passed
    // straight to a "%ls" conversion, as a format test below does.
    ASSERT_NE(empty.getChars(), nullptr);
    EXPECT_EQ(empty.getChars()[0], 0);
    EXPECT_STREQ(empty.toUtf8(), "");
    EXPECT_TRUE(empty.isAsciiOnly());

    // Starts with a non-ASCII text so that clear has to reset the ASCII flag as well as the
    // characters.
    UString text("h\xC3\xA9");
    text.clear();
    EXPECT_EQ(text.length(), 0);
    ASSERT_NE(text.getChars(), nullptr);
    EXPECT_STREQ(text.toUtf8(), "");
    EXPECT_TRUE(text.isAsciiOnly());
}

// Covers both the copy constructor and assignment. The source is read again after its copy was
// edited, which would reveal a shared buffer.
TEST(UString, CopiesShareNothing) {
    UString a("abc");
    UString b(a);
    b.append("d");
    EXPECT_STREQ(a.toUtf8(), "abc");
    EXPECT_STREQ(b.toUtf8(), "abcd");
    UString c;
    c = b;
    c.erase(0, 1);
    EXPECT_STREQ(b.toUtf8(), "abcd");
    EXPECT_STREQ(c.toUtf8(), "bcd");
}

TEST(UString, EqualityAndOrdering) {
    EXPECT_TRUE(UString("ab") < UString("abc"));
    EXPECT_TRUE(UString("abc") < UString("abd"));
    EXPECT_FALSE(UString("abd") < UString("abc"));
    EXPECT_FALSE(UString("abc") < UString("ab"));
    EXPECT_EQ(UString(), UString(""));
    // A text must not be less than itself; std::map and std::sort rely on this in an ordering.
    EXPECT_FALSE(UString() < UString());
    EXPECT_FALSE(UString("abc") < UString("abc"));
    EXPECT_NE(UString("abc"), UString("abd"));
    EXPECT_NE(UString("ab"), UString("abc"));
    // code points compare as numbers, not as their UTF-8 bytes
    EXPECT_TRUE(UString("\xC3\xA9") < UString("\xE2\x82\xAC"));
}

// a \ " b "
const char* const kEscapedQuote = "a\\\"b\"";

TEST(UString, FindCodePointSkipsEscapedOnlyWhenAsked) {
    UString text(kEscapedQuote);
    ASSERT_EQ(text.length(), 5);
    // The backslash at 1 and the quote at 2 are stepped over as a pair, so the match is the quote
    // at 4.
    EXPECT_EQ(text.find('"', 0, true), 4);
    EXPECT_EQ(text.find('"', 0, false), 2);
    // The result counts from the beginning of the text, not from the start position: 4, not 1.
    EXPECT_EQ(text.find('"', 3), 4);
    EXPECT_EQ(text.find('z'), -1);
    EXPECT_EQ(text.find('a', 1), -1);
    // a backslash itself is never a match when escapes are skipped
    EXPECT_EQ(text.find('\\', 0, true), -1);
    EXPECT_EQ(text.find('\\', 0, false), 1);
}

TEST(UString, FindText) {
    UString text("abcabc");
    EXPECT_EQ(text.find(UString("bc")), 1);
    EXPECT_EQ(text.find(UString("bc"), 2), 4);
    EXPECT_EQ(text.find(UString("abc"), 3), 3);
    EXPECT_EQ(text.find(UString("abcd")), -1);
    // "cab" does occur at 2, but a match that begins before the start position does not count.
    EXPECT_EQ(text.find(UString("cab"), 3), -1);
    // the empty text is found at the start while the start is inside or at the end
    EXPECT_EQ(text.find(UString(""), 2), 2);
    EXPECT_EQ(text.find(UString(""), 6), 6);
    EXPECT_EQ(text.find(UString(""), 7), -1);
    EXPECT_EQ(UString().find(UString("a")), -1);
}

TEST(UString, FindFirstOf) {
    UString text("x,y)z");
    EXPECT_EQ(text.findFirstOf(UString(",)")), 1);
    EXPECT_EQ(text.findFirstOf(UString(",)"), 2), 3);
    EXPECT_EQ(text.findFirstOf(UString(",)"), 4), -1);
    // A start equal to the length is allowed and simply finds nothing.
    EXPECT_EQ(text.findFirstOf(UString(",)"), 5), -1);
    EXPECT_EQ(UString("a\\,b,").findFirstOf(UString(","), 0, true), 4);
    EXPECT_EQ(UString("a\\,b,").findFirstOf(UString(","), 0, false), 2);
}

TEST(UString, Substr) {
    UString text("hello");
    // A count of -1 means up to the end, and is also what leaving the count out amounts to.
    EXPECT_STREQ(text.substr(2, -1).toUtf8(), "llo");
    EXPECT_STREQ(text.substr(2).toUtf8(), "llo");
    EXPECT_STREQ(text.substr(0, 2).toUtf8(), "he");
    // The start may equal the length, which gives an empty text; one further asserts, as the next
    // test shows.
    EXPECT_EQ(text.substr(5).length(), 0);
    EXPECT_EQ(text.substr(1, 0).length(), 0);
    EXPECT_EQ(UString("a\xE2\x82\xAC"
                      "b")
                  .substr(1, 1)[0],
              8364);
}

TEST(UString, SubstrOutsideTheTextAsserts) {
    ZV_REQUIRE_ASSERTS();
    // A count that runs past the end is not shortened to fit: 2 + 5 exceeds the length 3. Only -1
    // asks for the rest.
    ZV_EXPECT_ASSERT(UString("abc").substr(2, 5));
    ZV_EXPECT_ASSERT(UString("abc").substr(4));
}

TEST(UString, Trim) {
    EXPECT_STREQ(UString("  hi \n").trim().toUtf8(), "hi");
    EXPECT_STREQ(UString("\thi there\r\n").trim().toUtf8(), "hi there");
    EXPECT_STREQ(UString("hi").trim().toUtf8(), "hi");
    // Nothing but white space trims to the empty text; the scans from both ends must not pass each
    // other.
    EXPECT_EQ(UString(" \t\r\n ").trim().length(), 0);
    EXPECT_EQ(UString().trim().length(), 0);
}

TEST(UString, EditsRebuildTheCache) {
    UString text("ac");
    text.insert(1, 'b');
    EXPECT_STREQ(text.toUtf8(), "abc");
    // Position 3 is the length here, so inserting there appends.
    text.insert(3, UString("\xC3\xA9"));
    EXPECT_STREQ(text.toUtf8(), "abc\xC3\xA9");
    EXPECT_FALSE(text.isAsciiOnly());
    text.insert(0, UString(">"));
    EXPECT_STREQ(text.toUtf8(), ">abc\xC3\xA9");
    // Removes one code point, which is two bytes in UTF-8. It was the only non-ASCII one, so the
    // flag must turn true again.
    text.erase(4, 1);
    EXPECT_STREQ(text.toUtf8(), ">abc");
    EXPECT_TRUE(text.isAsciiOnly());
    text.erase(0, 4);
    EXPECT_EQ(text.length(), 0);
    EXPECT_STREQ(text.toUtf8(), "");
    text.append(UString("x"));
    text.append(UString());
    // Source and target are the same object, so growing the text must not lose the characters
    // still to be copied.
    text.append(text);
    EXPECT_STREQ(text.toUtf8(), "xx");
}

TEST(UString, Unescape) {
    UString text(kEscapedQuote);
    text.unescape();
    EXPECT_STREQ(text.toUtf8(), "a\"b\"");
    UString doubled("a\\\\b\\");
    doubled.unescape();
    EXPECT_STREQ(doubled.toUtf8(), "a\\b"); // a doubled backslash becomes one; a final one goes
}

TEST(UString, IndexOperator) {
    UString text("a\xC3\xA9");
    EXPECT_EQ(text[0], 97);
    EXPECT_EQ(text[1], 233);
}

TEST(UString, IndexAtOrPastTheEndAsserts) {
    ZV_REQUIRE_ASSERTS();
    // Index 2 is the length. The terminating 0 can be read through getChars but not through the
    // operator.
    ZV_EXPECT_ASSERT(UString("ab")[2]);
}

TEST(UString, NegativeCodePointAsserts) {
    ZV_REQUIRE_ASSERTS();
    // Declared outside the macro because commas inside braces would split a macro argument. The -5
    // stands before the 0, so it is reached before the text ends.
    [[maybe_unused]] const int32_t chars[] = {65, -5, 0};
    ZV_EXPECT_ASSERT(UString text(chars));
}

TEST(UString, NullUtf8Asserts) {
    ZV_REQUIRE_ASSERTS();
    // The cast picks the UTF-8 constructor; a bare nullptr would fit the code point constructor as
    // well.
    ZV_EXPECT_ASSERT(UString text(static_cast<const char*>(nullptr)));
}

TEST(UString, ToFloat) {
    EXPECT_FLOAT_EQ(UString("1.5").toFloat(), 1.5f);
    // Leading blanks are skipped and reading stops at the first character that cannot belong to
    // the number. Without any number the result is 0, so a caller cannot tell "abc" from "0".
    EXPECT_FLOAT_EQ(UString(" -2.25xyz").toFloat(), -2.25f);
    EXPECT_FLOAT_EQ(UString("abc").toFloat(), 0.0f);
    EXPECT_FLOAT_EQ(UString().toFloat(), 0.0f);
}

TEST(UString, FormatNumbersAndTexts) {
    UString answer = UString::format("%d", 42);
    EXPECT_EQ(codePoints(answer), std::vector<int32_t>({'4', '2'}));
    UString name("Zo\xC3\xAB");
    // "%ls" reads the code points as wide characters, so wchar_t must be as wide as a code point.
    // 2.25 is exact in binary and lies halfway between 2.2 and 2.3; the tie goes to the even
    // digit, 2.2.
    EXPECT_STREQ(UString::format("%ls has %d balls, %0.1f%%", name.getChars(), 7, 2.25).toUtf8(),
                 "Zo\xC3\xAB has 7 balls, 2.2%");
    EXPECT_EQ(UString::format("%lc", 8364)[0], 8364);
    // the format itself is UTF-8
    EXPECT_STREQ(UString::format("\xE2\x82\xAC%d", 5).toUtf8(), "\xE2\x82\xAC"
                                                                "5");
}

TEST(UString, FormatOfEmptyTextsIsEmpty) {
    UString empty;
    UString result = UString::format("%ls", empty.getChars());
    EXPECT_EQ(result.length(), 0);
    EXPECT_STREQ(result.toUtf8(), "");
    EXPECT_EQ(UString::format("").length(), 0);
}

TEST(UString, FormatGrowsPastTheFirstBuffer) {
    std::string longText(3000, 'q');
    UString arg(longText.c_str());
    UString result = UString::format("<%ls>", arg.getChars());
    // 3000 letters and two brackets: nothing may be lost or doubled when a larger buffer is
    // needed.
    EXPECT_EQ(result.length(), 3002);
    EXPECT_EQ(std::string(result.toUtf8()), "<" + longText + ">");
}

// The standard wide formatter reports only failure when its buffer is too small, not the size it
// needs, so a caller can only try larger buffers and needs a bound to stop at.
TEST(UString, FormatRegressionGrowthIsBoundedForHugeResults) {
    std::string huge(UString::kMaxFormatLength + 100, 'w');
    UString arg(huge.c_str());
    UString result = UString::format("%ls", arg.getChars());
    // the text is cut at the bound instead of the buffer growing without end
    EXPECT_LT(result.length(), UString::kMaxFormatLength);
    // The result is cut, not dropped; an empty text is what a failed conversion gives.
    EXPECT_GT(result.length(), 0);
}

TEST(UString, FormatRegressionConversionFailureEndsInsteadOfLooping) {
    // In the C locale a narrow "%s" argument with a non-ASCII byte cannot be widened; the wide
    // formatter fails for a reason other than size and format must give up at once.
    UString result = UString::format("%s", "caf\xC3\xA9");
    // The "caf" before the failing byte is not kept either.
    EXPECT_EQ(result.length(), 0);
}

} // namespace

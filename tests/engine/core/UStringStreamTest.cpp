/*
 * Pins down how a stream over a UString moves its read position: which delimiters it consumes, and
 * what it gives at the end of the text. Most tests make several calls on one stream, so each
 * expectation depends on where the call before it stopped. Running out of text is an ordinary
 * outcome: reads then give 0 or an empty text.
 */
#include "engine/core/UStringStream.h"

#include <gtest/gtest.h>

using Tesk::UString;
using Tesk::UStringStream;

namespace {

TEST(UStringStream, ReadUntilABlankLeavesThePositionAfterIt) {
    UStringStream stream("Define CharList (");
    EXPECT_STREQ(stream.readUntil(' ').toUtf8(), "Define");
    EXPECT_EQ(stream.get(), 'C');
}

TEST(UStringStream, ReadUntilAMissingDelimiterTakesTheRest) {
    UStringStream stream("ab;cd");
    EXPECT_STREQ(stream.readUntil(';').toUtf8(), "ab");
    EXPECT_STREQ(stream.readUntil(';').toUtf8(), "cd");
    EXPECT_TRUE(stream.eof());
    EXPECT_EQ(stream.readUntil(';').length(), 0);
    EXPECT_EQ(stream.get(), 0);
}

TEST(UStringStream, ReadUntilSkipsEscapedDelimiters) {
    UStringStream stream("\"a\\\"b\" rest");
    // Steps over the opening quote; otherwise readUntil would stop there at once with an empty
    // token. The escaped quote does not end the token, and its backslash stays in until unescape
    // removes it.
    stream.skipPast('"');
    UString token = stream.readUntil('"', true);
    EXPECT_STREQ(token.toUtf8(), "a\\\"b");
    token.unescape();
    EXPECT_STREQ(token.toUtf8(), "a\"b");
    EXPECT_EQ(stream.get(), ' ');
}

TEST(UStringStream, ReadUntilASetReportsTheDelimiter) {
    UStringStream stream("12,34)");
    int32_t found = -1;
    EXPECT_STREQ(stream.readUntil(UString(",)"), &found).toUtf8(), "12");
    EXPECT_EQ(found, ',');
    EXPECT_STREQ(stream.readUntil(UString(",)"), &found).toUtf8(), "34");
    EXPECT_EQ(found, ')');
    EXPECT_TRUE(stream.eof());
    // The variable still holds ')' from the last read, so it is reset to show that a read at the
    // end writes nothing to it.
    found = -1;
    EXPECT_EQ(stream.readUntil(UString(",)"), &found).length(), 0);
    EXPECT_EQ(found, -1);
    // Without a delimiter the rest is read and the out value is left alone.
    UStringStream open("12 34");
    found = '?';
    EXPECT_STREQ(open.readUntil(UString(",)"), &found).toUtf8(), "12 34");
    EXPECT_EQ(found, '?');
    EXPECT_TRUE(open.eof());
}

TEST(UStringStream, SkipPastASetReturnsTheLastCodePointRead) {
    UStringStream closing("12)");
    EXPECT_EQ(closing.skipPast(UString(",)")), ')');
    EXPECT_TRUE(closing.eof());
    UStringStream none("123");
    // With no delimiter the whole text is consumed and its last code point comes back, so a caller
    // must compare the result with the delimiter it wants.
    EXPECT_EQ(none.skipPast(UString(",)")), '3');
    EXPECT_EQ(none.skipPast(UString(",)")), 0);
}

TEST(UStringStream, SkipAllAndSkipPast) {
    UStringStream stream("   x;;y");
    stream.skipAll(' ');
    EXPECT_EQ(stream.get(), 'x');
    // Takes one ';' only; the second is still there for get.
    stream.skipPast(';');
    EXPECT_EQ(stream.get(), ';');
    stream.skipPast('q');
    EXPECT_TRUE(stream.eof());
    stream.skipAll(' ');
    EXPECT_TRUE(stream.eof());
}

TEST(UStringStream, GetWalksCodePointsNotBytes) {
    UStringStream stream("\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(stream.peek(), 233);
    EXPECT_EQ(stream.get(), 233);
    EXPECT_EQ(stream.get(), 8364);
    EXPECT_TRUE(stream.eof());
    EXPECT_EQ(stream.get(), 0);
    EXPECT_EQ(stream.peek(), 0);
}

} // namespace

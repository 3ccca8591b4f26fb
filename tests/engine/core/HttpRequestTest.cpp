/*
 * Checks how a request turns its parameters and address into text, and how it takes a path with a
 * query apart again. Expected strings are spelled out in full, so ordering, escaping and slash
 * handling must match exactly. Each test builds its own request, and no parameters carry over from
 * one test to the next.
 */
#include "engine/core/HttpRequest.h"

#include <gtest/gtest.h>

using Tesk::HttpRequest;

TEST(HttpRequestTest, QueryStringSortsNamesByByteAndKeepsLettersAndDigits) {
    HttpRequest request("h", "p", nullptr);
    // "op" is set before "height", so the sorted result cannot come from insertion order.
    request.setParam("op", "GetTolvStats");
    request.setParam("height", 12);
    EXPECT_EQ("height=12&op=GetTolvStats", request.getQueryString());
    // Uppercase sorts before lowercase in byte order.
    request.setParam("Z", "");
    // An empty value keeps its name and equals sign in the output.
    EXPECT_EQ("Z=&height=12&op=GetTolvStats", request.getQueryString());
}

TEST(HttpRequestTest, EncodingWritesTwoLowercaseHexDigitsPerOtherByte) {
    const struct {
        // A std::string, because the zero byte needs an explicit length: as a plain C string it
        // would arrive empty.
        std::string in;
        const char* out;
    } cases[] = {
        {"a b-c", "a%20b%2dc"}, {"\t", "%09"},
        {"\n", "%0a"},          {std::string(1, '\0'), "%00"},
        {"_.~", "%5f%2e%7e"},   {"\xc3\xa9", "%c3%a9"},
        {"\xff", "%ff"},        {"AZaz09", "AZaz09"},
        {"%", "%25"},
    };
    for (const auto& c : cases) {
        // Bytes above 127 must still give two digits: "\xff" becomes "%ff", not a sign-extended
        // longer number.
        EXPECT_EQ(c.out, HttpRequest::encode(c.in)) << c.out;
    }
}

TEST(HttpRequestTest, EmptyParametersGiveEmptyQuery) {
    HttpRequest request("h", "p", nullptr);
    EXPECT_EQ("", request.getQueryString());
    EXPECT_EQ("", request.getParam("missing"));
}

TEST(HttpRequestTest, SetParamReplacesAndFormatsIntegers) {
    HttpRequest request("h", "p", nullptr);
    request.setParam("n", "1");
    // Spelled as a subtraction because 2147483648 does not fit a 32-bit int, so negating it would
    // pass a wider type.
    request.setParam("n", -2147483647 - 1);
    EXPECT_EQ("-2147483648", request.getParam("n"));
    EXPECT_EQ(1u, request.getParams().size());
}

TEST(HttpRequestTest, UrlPutsOneSlashOnlyWhenNeitherSideHasOne) {
    const struct {
        const char* host;
        const char* path;
        bool https;
        const char* url;
    } cases[] = {
        {"h", "/p", false, "http://h/p"},   {"h", "p", true, "https://h/p"},
        {"h/", "/p", false, "http://h//p"}, {"h/", "p", false, "http://h/p"},
        {"h", "", false, "http://h/"},
    };
    // Slashes are not merged: "h/" with "/p" keeps both, and an empty path still ends in one.
    for (const auto& c : cases) {
        HttpRequest request(c.host, c.path, nullptr);
        request.setHttps(c.https);
        EXPECT_EQ(c.url, request.getUrl());
    }
}

TEST(HttpRequestTest, PathWithQueryIsSplitIntoPathAndParameters) {
    HttpRequest request("h", "stats.php?op=x&n=5", nullptr);
    EXPECT_EQ("stats.php", request.getPath());
    EXPECT_EQ("x", request.getParam("op"));
    EXPECT_EQ("5", request.getParam("n"));
    EXPECT_EQ(2u, request.getParams().size());
}

TEST(HttpRequestTest, PathWithUnpairedNameDropsIt) {
    // An empty value vanishes in the split, leaving "a" without a partner.
    HttpRequest request("h", "s.php?x=1&a=", nullptr);
    EXPECT_EQ("s.php", request.getPath());
    EXPECT_EQ("1", request.getParam("x"));
    EXPECT_EQ(1u, request.getParams().size());
    HttpRequest onlyMark("h", "?", nullptr);
    EXPECT_EQ("", onlyMark.getPath());
    EXPECT_TRUE(onlyMark.getParams().empty());
}

TEST(HttpRequestTest, DefaultsAfterConstruction) {
    HttpRequest request("h", "p", nullptr);
    EXPECT_FALSE(request.isHttps());
    EXPECT_EQ(0, request.getTimeout());
    EXPECT_EQ("", request.getType());
    EXPECT_TRUE(request.shouldSend());
}

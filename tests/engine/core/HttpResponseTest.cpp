#include "engine/core/HttpResponse.h"

#include <gtest/gtest.h>

using Tesk::HttpResponse;

TEST(HttpResponseTest, ChunkedReplyIsJoined) {
    HttpResponse response("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "5\r\nhello\r\nA\r\n, chunked!\r\n0\r\n\r\n");
    EXPECT_EQ("hello, chunked!", response.getBody());
}

TEST(HttpResponseTest, MalformedChunkedRepliesStopAtLastWholeChunk) {
    const struct {
        const char* raw;
        const char* body;
    } cases[] = {
        {"no header end", ""},
        {"H\r\n\r\n", ""},
        {"H\r\n\r\n3\r\nabc\r\n10\r\nshort", "abc"},   // length beyond the reply
        {"H\r\n\r\nffffffffffffffffffff\r\nx", ""},    // length overflows
        {"H\r\n\r\nzz\r\nabc\r\n", ""},                // not a number
        {"H\r\n\r\n2\r\nab", "ab"},                    // no closing line
        {"H\r\n\r\n2;ext=1\r\nab\r\n0\r\n\r\n", "ab"}, // chunk extension
    };
    for (const auto& c : cases) {
        HttpResponse response{std::string(c.raw)};
        EXPECT_EQ(c.body, response.getBody()) << c.raw;
    }
}

TEST(HttpResponseTest, AppendKeepsBinaryBytes) {
    HttpResponse response;
    response.appendBody("a\0b", 3);
    response.appendBody("c", 1);
    EXPECT_EQ(std::string("a\0bc", 4), response.getBody());
    EXPECT_EQ(0u, response.getReceiveTime());
}

/*
 * Checks that body pieces are joined by explicit length, so an embedded zero byte survives.
 */
#include "engine/core/HttpResponse.h"

#include <gtest/gtest.h>

using Tesk::HttpResponse;

TEST(HttpResponseTest, AppendKeepsBinaryBytes) {
    HttpResponse response;
    response.appendBody("a\0b", 3);
    response.appendBody("c", 1);
    EXPECT_EQ(std::string("a\0bc", 4), response.getBody());
    EXPECT_EQ(0u, response.getReceiveTime());
}

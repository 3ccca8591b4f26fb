/*
 * Checks that a formatted line goes to standard error while no writer is set, and to the writer
 * alone once one is.
 */
#include "engine/lib/LogLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gLines;

void recordLine(const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    gLines.push_back(text);
}

TEST(LogLine, GoesToTheWriterWhenOneIsSetElseToStandardError) {
    // Setting a writer returns the one it replaces, so this call both clears the writer and proves
    // that none was set.
    ASSERT_EQ(TeskLib::setLogWriter(nullptr), nullptr) << "no environment in this program";
    testing::internal::CaptureStderr();
    TeskLib::logLine("no writer %d\n", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "no writer 1\n");

    gLines.clear();
    TeskLib::setLogWriter(&recordLine);
    testing::internal::CaptureStderr();
    TeskLib::logLine("to the writer %s\n", "two");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(TeskLib::setLogWriter(nullptr), &recordLine);
    EXPECT_EQ(gLines, std::vector<std::string>{"to the writer two\n"});
}

} // namespace

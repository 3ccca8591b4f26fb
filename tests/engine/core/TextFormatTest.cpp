// String-table texts are data: a text becomes a format only when its conversions are exactly the
// values the caller passes. The HUD's metres (one double) and the end-of-level and criteria texts
// (integers) go through the same check.
#include "engine/core/TextFormat.h"

#include <gtest/gtest.h>

using Tesk::TextFormat;

TEST(TextFormatTest, ATextIsAFormatOnlyForExactlyTheConversionsPassed) {
    struct Case {
        const char* format;
        const char* conversions;
        bool takes;
    } cases[] = {
        {"%d:%02d", "dd", true}, {"%d moves", "d", true},   {"100%% %i", "d", true},
        {"none", "", true},      {"%0.1f m", "f", true},    {"%-+ #08.3f", "f", true},
        {"%d", "dd", false},     {"%d %d", "d", false},     {"none", "f", false},
        {"%s", "d", false},      {"%s metres", "f", false}, {"%n", "d", false},
        {"%", "d", false},       {"%*d", "d", false},       {"%ld", "d", false},
        {"%1$d", "d", false},    {"%1.2.3f", "f", false},   {"%i", "i", true},
        {"%d", "i", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.takes, TextFormat::takes(c.format, c.conversions)) << c.format;
    }
}

TEST(TextFormatTest, FormatsOnlyWhatItTakesAndLeavesTheResultAloneOtherwise) {
    Tesk::UString out("kept");
    EXPECT_TRUE(TextFormat::formatInts(&out, "Time: %d:%02d", 2, 3, 7));
    EXPECT_STREQ("Time: 3:07", out.toUtf8());
    EXPECT_TRUE(TextFormat::formatDouble(&out, "%0.1f m to go", "f", 1.5));
    EXPECT_STREQ("1.5 m to go", out.toUtf8());

    out = Tesk::UString("kept");
    EXPECT_FALSE(TextFormat::formatInts(&out, "Moves: %s", 1, 5, 0));
    EXPECT_FALSE(TextFormat::formatDouble(&out, "%0.1f of %0.1f", "f", 1.5));
    EXPECT_STREQ("kept", out.toUtf8());
}

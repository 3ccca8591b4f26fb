/*
 * Pins which names are accepted for data and how a name is shown in the log. isSafeDataName only
 * answers yes or no, while nameForLog takes the text as it comes, then escapes and shortens it.
 */
#include "engine/core/DataName.h"

#include <gtest/gtest.h>

#include <string>

using Tesk::isSafeDataName;

TEST(DataNameTest, AcceptsOrdinaryNames) {
    for (const char* name : {"GoingUp", "island1", "level_2-b", "Drained Ish", "a.b", "x"})
        EXPECT_TRUE(isSafeDataName(name)) << name;
    EXPECT_TRUE(isSafeDataName(std::string(Tesk::kMaxDataNameLength, 'a')));
    // Bytes above 0x7f are allowed; these two are the UTF-8 form of U+00E9.
    EXPECT_TRUE(isSafeDataName("caf\xc3\xa9"));
}

TEST(DataNameTest, RefusesNamesThatCouldLeaveTheFolder) {
    // The name with a zero byte passes its length, 5, or the string would end at "nul". The last
    // entry is one character over the limit accepted above.
    const std::string refused[] = {"",          "../x",      "a/b",        "a\\b",
                                   "..",        "a..b",      ".hidden",    "tab\tname",
                                   "new\nline", "del\x7f",   std::string("nul\0x", 5),
                                   std::string(Tesk::kMaxDataNameLength + 1, 'a')};
    for (const std::string& name : refused)
        EXPECT_FALSE(isSafeDataName(name)) << "'" << name << "'";
}

TEST(DataNameTest, NamesForTheLogKeepOneLineAndAShortLength) {
    // Control bytes, quotes and backslashes become \x and two hex digits, and "..." marks a cut.
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"stats.example.org:8443", "stats.example.org:8443"},
        {"evil\nINFO: forged", "evil\\x0aINFO: forged"},
        {"q\"uote\\", "q\\x22uote\\x5c"},
        {std::string("nul\0", 4), "nul\\x00"},
        {std::string(Tesk::kMaxDataNameLength + 9, 'h'),
         std::string(Tesk::kMaxDataNameLength, 'h') + "..."},
        // never half a UTF-8 sequence
        {std::string(Tesk::kMaxDataNameLength - 1, 'h') + "\xc3\xa9x",
         std::string(Tesk::kMaxDataNameLength - 1, 'h') + "..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tesk::nameForLog(c.name), c.shown);
}

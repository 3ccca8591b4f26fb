/*
 * Pins that reading the clipboard gives a string of length 0 whose UTF-8 form is empty too.
 */
#include "engine/core/Clipboard.h"

#include <gtest/gtest.h>

namespace {

TEST(Clipboard, TextIsAlwaysEmpty) {
    Tesk::UString text = Tesk::getClipboardText();
    EXPECT_EQ(text.length(), 0);
    EXPECT_STREQ(text.toUtf8(), "");
}

} // namespace

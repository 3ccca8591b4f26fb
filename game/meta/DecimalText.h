#pragma once
// The one reader of whole numbers in the chapter and profile texts (island files, profile
// records): leading white space skipped, an optional sign, then the digits up to the first other
// character; no digits read as 0. Values beyond the 32-bit range are clamped to it, so a damaged
// text can never overflow a count.
#include <string>

int readDecimalInt(const std::string& text);

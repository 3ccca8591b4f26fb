#pragma once
// Cutting a text into tokens at any of a set of delimiter characters. Empty tokens are dropped
// and delimiters are never returned, so "1, 2", "1,2" and ",1,,2," all give 1 and 2 with the
// set ", ". Every comma list of the data files goes through splitString.

#include "engine/core/UString.h"

#include <string>
#include <vector>

namespace Tesk {

// Replaces the content of out with the tokens of text, in order. Delimiters are bytes.
void splitString(const std::string& text, const std::string& delimiters,
                 std::vector<std::string>& out);

// The same over code points: the pieces of text between any of the delimiter code points.
std::vector<UString> splitUString(const UString& text, const UString& delimiters);

} // namespace Tesk

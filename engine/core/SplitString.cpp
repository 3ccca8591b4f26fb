/*
 * Cuts byte strings and code point strings by the same walk, jumping from delimiter to delimiter.
 */
#include "engine/core/SplitString.h"

namespace Tesk {

void splitString(const std::string& text, const std::string& delimiters,
                 std::vector<std::string>& out) {
    // Clearing comes before any reading, so text must not be an element of out.
    out.clear();
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of(delimiters, start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            return;
        }
        if (end != start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::vector<UString> splitUString(const UString& text, const UString& delimiters) {
    std::vector<UString> pieces;
    int32_t start = 0;
    while (start < text.length()) {
        const int32_t end = text.findFirstOf(delimiters, start);
        if (end < 0) {
            pieces.push_back(text.substr(start));
            break;
        }
        // In ",1,,2," the delimiters at 0 and 3 sit right at start, so they add no piece.
        if (end != start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

} // namespace Tesk

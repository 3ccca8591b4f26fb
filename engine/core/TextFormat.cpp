/*
 * Guards printf-style formatting with run-time format strings. A format is first reduced to its
 * conversion letters, which must match what the caller supplies; only then do the values reach
 * UString::format, whose variable arguments the compiler cannot check against such a string.
 */
#include "engine/core/TextFormat.h"

#include "engine/lib/TeskAssert.h"

#include <cctype>
#include <cstring>

namespace Tesk {

namespace {

// The cast matters because isdigit is undefined for negative values, which UTF-8 bytes give where
// char is signed.
bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

std::string TextFormat::conversionsOf(const std::string& format) {
    std::string found;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        ++i;
        if (i < format.size() && format[i] == '%') {
            continue;
        }
        while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr) {
            ++i;
        }
        while (i < format.size() && isDigit(format[i])) {
            ++i;
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && isDigit(format[i])) {
                ++i;
            }
        }
        if (i >= format.size()) {
            found += '?';
            break;
        }
        // The first character that is no flag, width or precision decides: "%5.1f" gives "f",
        // while "%ld" stops at the 'l' and gives "?", its 'd' then passing as plain text.
        const char c = format[i];
        found += std::strchr("diouxXeEfFgGaAcs", c) != nullptr ? c : '?';
    }
    return found;
}

bool TextFormat::takes(const std::string& format, const std::string& conversions) {
    const std::string found = conversionsOf(format);
    if (found.size() != conversions.size()) {
        return false;
    }
    for (size_t i = 0; i < found.size(); ++i) {
        // One-way: an expected 'd' accepts a found 'i', but not the reverse.
        const bool integer = conversions[i] == 'd' && found[i] == 'i';
        if (found[i] != conversions[i] && !integer) {
            return false;
        }
    }
    return true;
}

bool TextFormat::formatDouble(UString* out, const std::string& format, const char* conversions,
                              double value) {
    TESK_ASSERT(out != nullptr && conversions != nullptr);
    if (!takes(format, conversions)) {
        return false;
    }
    *out = UString::format(format.c_str(), value);
    return true;
}

bool TextFormat::formatInts(UString* out, const std::string& format, int count, int value0,
                            int value1) {
    TESK_ASSERT(out != nullptr && count >= 0 && count <= 2);
    // A count of 2 demands "dd". Both values are passed on regardless, since printf ignores
    // surplus arguments.
    if (!takes(format, std::string(size_t(count), 'd'))) {
        return false;
    }
    *out = UString::format(format.c_str(), value0, value1);
    return true;
}

} // namespace Tesk

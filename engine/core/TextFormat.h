#pragma once
// TextFormat: texts from the string tables used as printf formats ("%d:%02d", "%0.1f m to go").
// The tables are data, so a text is checked before it is a format: a conversion the caller
// passes no value for would read arguments that were never given. Every such text is formatted
// here; the caller picks the fallback and the WARNING line when the check fails.
#include "engine/core/UString.h"

#include <string>

namespace Tesk {

class TextFormat {
public:
    // The conversions of a printf format, one letter each, in order ("%%" is none): flags of
    // "-+ #0", a width of digits and a precision of '.' and digits, then the letter. '?' stands
    // for anything no caller passes: '*' widths, length modifiers, positional arguments, "%n",
    // a '%' that ends the text.
    static std::string conversionsOf(const std::string& format);
    // The format's conversions are exactly `conversions`, where a 'd' is matched by "%d" or
    // "%i" and any other letter only by itself.
    static bool takes(const std::string& format, const std::string& conversions);

    // `format` (UTF-8) with the value when it takes exactly `conversions` (letters of double
    // conversions such as "f"); false and `out` untouched otherwise.
    static bool formatDouble(UString* out, const std::string& format, const char* conversions,
                             double value);
    // `format` with the first `count` (0 to 2) integers when it takes exactly `count` integer
    // conversions; false and `out` untouched otherwise.
    static bool formatInts(UString* out, const std::string& format, int count, int value0,
                           int value1);
};

} // namespace Tesk

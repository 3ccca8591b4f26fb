#pragma once
// SceneFactoryReader: reads the attributes of one scene file element by the value conventions
// of scene files, and collects why the element cannot be built.
//
// - Booleans are true only for the exact text "true"; the default applies only when the
//   attribute is absent.
// - Numbers are read as strtod reads them (no number reads as 0) and kept as 32-bit floats; a
//   value beyond the float range becomes an infinity. `finite` refuses NaN and infinities,
//   `number` keeps them (for values that never reach the physics layer).
// - Lists are split at commas and blanks; a list with fewer numbers than asked for is refused.
// - A refusal (missing required attribute, short list, value not finite) is remembered with its
//   reason; the caller asks failed() after reading and then skip() logs one "WARNING: " line
//   naming the file, the element and the reason. Only the first reason is kept.
#include "engine/lib/Vector2.h"

#include <cstdint>
#include <string>

class TiXmlElement;

namespace Tesk {
class Image;
}

class SceneFactoryReader {
public:
    SceneFactoryReader(const TiXmlElement* element, const std::string& source);

    bool has(const char* name) const;
    // The text, or null when absent.
    const char* raw(const char* name) const;
    std::string text(const char* name, const std::string& fallback = std::string()) const;
    // The text of a required attribute; refuses the element when it is absent.
    std::string required(const char* name);
    bool flag(const char* name, bool fallback) const;
    float number(const char* name, float fallback) const;
    float finite(const char* name, float fallback);
    // Like finite, but the infinities pass (joint stops); NaN is refused.
    float notNan(const char* name, float fallback);
    // A finite number that must be present.
    float requiredFinite(const char* name);
    long integer(const char* name, long fallback) const;
    // The first two numbers of a list, which must be finite; false when absent (refused when
    // `require` is set) or refused.
    bool pair(const char* name, TeskLib::Vector2* out, bool require);
    // Degrees in the file, radians returned.
    float degrees(const char* name);
    // 0 to 1 times 255, truncated, low 8 bits; absent gives 255.
    uint8_t alpha(const char* name);
    // Three numbers r, g, b as an opaque colour; absent gives the fallback.
    uint32_t colour(const char* name, uint32_t fallback);
    // Four numbers a, r, g, b; absent gives the fallback.
    uint32_t argb(const char* name, uint32_t fallback);

    // The image named by the attribute when it is loaded. Null when the attribute is absent;
    // null with a WARNING line naming the file and the id when the resources have no loaded
    // image of that id (unknown, or of a group that is not loaded): the element goes on
    // without it.
    Tesk::Image* image(const char* name) const;

    void refuse(const std::string& reason);
    bool failed() const { return !mProblem.empty(); }
    const std::string& problem() const { return mProblem; }
    // Logs "WARNING: SceneFactory: <file>: <element> (<id>): <reason>; skipped".
    void skip() const;
    // A WARNING line about the element without skipping it.
    void warn(const std::string& what) const;
    std::string describe() const;

    // Number conversions shared with the colour parser.
    static float toFloat(double value);
    static int32_t truncate(float value);
    // Integers of a list; false when it has fewer than `count`.
    static bool readIntegers(const char* text, int count, long* out);

private:
    const TiXmlElement* mElement;
    const std::string& mSource;
    std::string mProblem;
};

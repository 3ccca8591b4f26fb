/*
 * Turns the text attributes of one XML element into typed values, and remembers why the element
 * has to be given up. Values come from TinyXML as text and are converted with strtod or strtol,
 * with fallbacks standing in for absent attributes. A reader that rejects a value calls refuse()
 * and still returns something usable, so the caller can read everything first, then ask failed()
 * and call skip() to log the stored reason. Messages sent through warn() leave that state alone.
 */
#include "game/levels/SceneFactoryReader.h"

#include "engine/core/DataName.h"
#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SplitString.h"
#include "engine/lib/LogLine.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <tinyxml.h>
#include <vector>

namespace {

const char* const kListDelimiters = ", ";

double readDouble(const char* text) {
    return std::strtod(text, nullptr);
}

} // namespace

// Neither argument is copied: the reader holds the element pointer and a reference to the source
// string, so both must outlive it.
SceneFactoryReader::SceneFactoryReader(const TiXmlElement* element, const std::string& source)
    : mElement(element), mSource(source) {
}

float SceneFactoryReader::toFloat(double value) {
    // A double beyond the float range does not convert (undefined behaviour): it becomes the
    // infinity of its sign, which the finite checks then refuse.
    if (value > FLT_MAX) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -FLT_MAX) {
        return -std::numeric_limits<float>::infinity();
    }
    // NaN fails both comparisons above and arrives here, staying NaN for finite() and notNan() to
    // catch.
    return static_cast<float>(value);
}

int32_t SceneFactoryReader::truncate(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // 2147483647 has no exact float and the literal rounds up to 2147483648, so >= is needed to
    // keep that value, one past the maximum, from reaching the cast, where it would be undefined.
    if (value >= 2147483647.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// `out` needs room for `count` values and is left untouched when the list is short. Extra tokens
// are ignored, and strtol stops at the first character that does not fit: "12.7" gives 12 and "x"
// gives 0.
bool SceneFactoryReader::readIntegers(const char* text, int count, long* out) {
    std::vector<std::string> tokens;
    Tesk::splitString(text, kListDelimiters, tokens);
    if (static_cast<int>(tokens.size()) < count) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        out[i] = std::strtol(tokens[i].c_str(), nullptr, 10);
    }
    return true;
}

bool SceneFactoryReader::has(const char* name) const {
    return mElement->Attribute(name) != nullptr;
}

const char* SceneFactoryReader::raw(const char* name) const {
    return mElement->Attribute(name);
}

std::string SceneFactoryReader::text(const char* name, const std::string& fallback) const {
    const char* value = mElement->Attribute(name);
    return value != nullptr ? std::string(value) : fallback;
}

std::string SceneFactoryReader::required(const char* name) {
    const char* value = mElement->Attribute(name);
    if (value == nullptr) {
        refuse(std::string("no ") + name);
        return std::string();
    }
    return value;
}

// A present value overrides the fallback even when it is no boolean: "True" or "1" gives false
// with a fallback of true.
bool SceneFactoryReader::flag(const char* name, bool fallback) const {
    const char* value = mElement->Attribute(name);
    if (value == nullptr) {
        return fallback;
    }
    return std::string(value) == "true";
}

float SceneFactoryReader::number(const char* name, float fallback) const {
    const char* value = mElement->Attribute(name);
    return value != nullptr ? toFloat(readDouble(value)) : fallback;
}

// The check covers the fallback too, so a NaN or infinite default is refused when the attribute is
// absent. "1e39" fits a double but becomes an infinity in number(), and is refused here.
float SceneFactoryReader::finite(const char* name, float fallback) {
    const float value = number(name, fallback);
    if (!std::isfinite(value)) {
        refuse(std::string(name) + " is not a finite number");
        return fallback;
    }
    return value;
}

float SceneFactoryReader::notNan(const char* name, float fallback) {
    const float value = number(name, fallback);
    if (std::isnan(value)) {
        refuse(std::string(name) + " is not a number");
        return fallback;
    }
    return value;
}

float SceneFactoryReader::requiredFinite(const char* name) {
    if (!has(name)) {
        refuse(std::string("no ") + name);
        return 0.0f;
    }
    return finite(name, 0.0f);
}

long SceneFactoryReader::integer(const char* name, long fallback) const {
    const char* value = mElement->Attribute(name);
    return value != nullptr ? std::strtol(value, nullptr, 10) : fallback;
}

// `out` is written only on success, so the caller's default survives both absence and refusal.
// Both return false; failed() tells them apart when `require` is unset.
bool SceneFactoryReader::pair(const char* name, TeskLib::Vector2* out, bool require) {
    const char* value = mElement->Attribute(name);
    if (value == nullptr) {
        if (require) {
            refuse(std::string("no ") + name);
        }
        return false;
    }
    std::vector<std::string> tokens;
    Tesk::splitString(value, kListDelimiters, tokens);
    if (tokens.size() < 2) {
        refuse(std::string(name) + " has fewer than 2 numbers");
        return false;
    }
    const float x = toFloat(readDouble(tokens[0].c_str()));
    const float y = toFloat(readDouble(tokens[1].c_str()));
    if (!std::isfinite(x) || !std::isfinite(y)) {
        refuse(std::string(name) + " is not finite");
        return false;
    }
    *out = TeskLib::Vector2(x, y);
    return true;
}

float SceneFactoryReader::degrees(const char* name) {
    return number(name, 0.0f) * 3.1415927f / 180.0f;
}

uint8_t SceneFactoryReader::alpha(const char* name) {
    if (!has(name)) {
        return 255;
    }
    // 0.5 gives 127.5, truncated to 127. Values above 1 wrap instead of clamping: 1.5 gives 382,
    // whose low 8 bits are 126.
    return static_cast<uint8_t>(static_cast<uint32_t>(truncate(number(name, 1.0f) * 255.0f)) &
                                0xFF);
}

uint32_t SceneFactoryReader::colour(const char* name, uint32_t fallback) {
    const char* value = mElement->Attribute(name);
    if (value == nullptr) {
        return fallback;
    }
    long c[3];
    if (!readIntegers(value, 3, c)) {
        refuse(std::string(name) + " has fewer than 3 numbers");
        return fallback;
    }
    // "255, 128, 0" gives 0xFFFF8000. The casts come before the shifts so that the shifting is
    // done on unsigned values.
    return 0xFF000000u | static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 |
           static_cast<uint32_t>(c[2]);
}

uint32_t SceneFactoryReader::argb(const char* name, uint32_t fallback) {
    const char* value = mElement->Attribute(name);
    if (value == nullptr) {
        return fallback;
    }
    long c[4];
    if (!readIntegers(value, 4, c)) {
        refuse(std::string(name) + " has fewer than 4 numbers");
        return fallback;
    }
    return static_cast<uint32_t>(c[0]) << 24 | static_cast<uint32_t>(c[1]) << 16 |
           static_cast<uint32_t>(c[2]) << 8 | static_cast<uint32_t>(c[3]);
}

void SceneFactoryReader::refuse(const std::string& reason) {
    if (mProblem.empty()) {
        mProblem = reason;
    }
}

std::string SceneFactoryReader::describe() const {
    std::string text = mElement->Value() != nullptr ? mElement->Value() : "";
    const char* id = mElement->Attribute("id");
    if (id != nullptr) {
        text += " \"";
        text += id;
        text += "\"";
    }
    return text;
}

// Only logs; leaving the element out is up to the caller. The %.80s caps the description, so a
// long id cannot crowd out the reason.
void SceneFactoryReader::skip() const {
    TeskLib::logLine("WARNING: SceneFactory: %s: %.80s: %s; skipped\n", mSource.c_str(),
                     describe().c_str(), mProblem.c_str());
}

// A missing image goes to warn(), not refuse(), so failed() is unaffected. A null resource manager
// is treated like an image that was not found.
Tesk::Image* SceneFactoryReader::image(const char* name) const {
    const char* id = raw(name);
    if (id == nullptr) {
        return nullptr;
    }
    Tesk::ResourceManager* resources = Tesk::Environment::instance()->getResourceManager();
    Tesk::Image* found = resources != nullptr ? resources->findLoadedImage(id) : nullptr;
    if (found == nullptr) {
        warn("no loaded image \"" + Tesk::nameForLog(id) + "\"; drawn without it");
    }
    return found;
}

void SceneFactoryReader::warn(const std::string& what) const {
    TeskLib::logLine("WARNING: SceneFactory: %s: %.80s: %s\n", mSource.c_str(), describe().c_str(),
                     what.c_str());
}

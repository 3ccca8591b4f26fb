/*
 * Reads the XML of an animation or a movie into source structures and refuses what the game's
 * format cannot hold. A movie reads its actors one by one, each actor reads its own animation, and
 * an animation reads its tracks and then gathers their key times into one sorted list of frames.
 * Eased keys are turned into plain linear ones while a track is read, so later steps, including
 * the frame limit, see only ordinary keys. The readers return false at the first problem with the
 * reason in the error string, and whatever was stored before it stays, so a failed result must not
 * be used.
 */
#include "tools/zvanim/AnimationSource.h"

#include "engine/core/AnimationFormat.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// A missing attribute gives the fallback, but one that is present must be a number from start to
// end. On failure the value is left untouched.
bool readFloat(const TiXmlElement* element, const char* name, float fallback, float* value,
               std::string* error) {
    const char* text = element->Attribute(name);
    if (text == nullptr) {
        *value = fallback;
        return true;
    }
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    // Three refusals: no digits at all (an empty attribute), something left after the number
    // ("12px"), and the "inf" or "nan" that strtod accepts.
    if (end == text || *end != '\0' || !std::isfinite(parsed)) {
        *error = std::string("attribute ") + name + "=\"" + text + "\" is not a number";
        return false;
    }
    *value = static_cast<float>(parsed);
    return true;
}

// Parses through readFloat, so "3.0" and "1e2" are taken as 3 and 100, while "2.5" is refused.
bool readInt(const TiXmlElement* element, const char* name, int32_t fallback, int32_t* value,
             std::string* error) {
    float number = 0;
    if (!readFloat(element, name, float(fallback), &number, error)) {
        return false;
    }
    if (number != std::floor(number) || std::fabs(number) > 2147483647.0f) {
        *error = std::string("attribute ") + name + " is not an integer";
        return false;
    }
    *value = static_cast<int32_t>(number);
    return true;
}

// "r,g,b" with each part 0 to 255.
bool readColor(const char* text, uint32_t* color, std::string* error) {
    // Each round takes one number, the blanks after it and a comma. Blanks before a number are
    // skipped by strtol, so "255 , 128, 0" reads like "255,128,0" and both give 0xFF8000.
    int parts[3];
    int count = 0;
    const char* p = text;
    while (count < 3) {
        char* end = nullptr;
        const long value = std::strtol(p, &end, 10);
        // Leaving early keeps count below 3, so the check after the loop reports the error for a
        // bad part too.
        if (end == p || value < 0 || value > 255) {
            break;
        }
        parts[count++] = int(value);
        p = end;
        while (*p == ' ') {
            ++p;
        }
        if (*p == ',') {
            ++p;
        }
    }
    // The second half refuses leftovers: with "1,2,3,4" three parts are read and the "4" remains.
    if (count != 3 || *p != '\0') {
        *error = std::string("color=\"") + text + "\" is not r,g,b";
        return false;
    }
    *color = uint32_t(parts[0]) << 16 | uint32_t(parts[1]) << 8 | uint32_t(parts[2]);
    return true;
}

// The keys that the format lacks for an eased stretch: ease="in" starts slowly from the
// previous key, "out" arrives slowly at this one, "inout" both. The stretch becomes
// EASE_STEPS linear pieces along the curve; the last piece ends at the key itself.
constexpr int EASE_STEPS = 8;

// Appends only the seven keys between the track's last key and the eased one; the caller must add
// the eased key itself afterwards to close the stretch.
bool addEasedKeys(const char* ease, TrackSource* track, const KeySource& to, std::string* error) {
    // Each curve runs from 0 to 1 and differs in between: at t = 0.5 "in" gives 0.25, "out" 0.75
    // and "inout" 0.5.
    float (*curve)(float) = nullptr;
    if (std::strcmp(ease, "in") == 0) {
        curve = [](float t) { return t * t; };
    } else if (std::strcmp(ease, "out") == 0) {
        curve = [](float t) { return t * (2.0f - t); };
    } else if (std::strcmp(ease, "inout") == 0) {
        curve = [](float t) { return t * t * (3.0f - 2.0f * t); };
    } else {
        *error = std::string("ease=\"") + ease + "\" is not in, out or inout";
        return false;
    }
    if (track->kind == TrackSource::SOUND) {
        *error = "a sound key cannot ease";
        return false;
    }
    // The empty test also guards the back() below. A first key has nothing to ease from, and a
    // held key does not move towards the next one.
    if (track->keys.empty() || !track->keys.back().linear) {
        *error = "an eased key needs a linear key before it in its track";
        return false;
    }
    // A copy, so that the starting values stay put while the loop appends to the same list.
    const KeySource from = track->keys.back();
    auto mix = [](float a, float b, float f) { return a + (b - a) * f; };
    for (int i = 1; i < EASE_STEPS; ++i) {
        const float t = static_cast<float>(i) / EASE_STEPS;
        const float f = curve(t);
        KeySource key = from;
        // Time advances by the plain t and the values by the curved f; that difference is the
        // easing. From x = 0 at time 0 to x = 8 at time 1 with "in", the fourth key has time 0.5
        // and x = 2.
        key.time = mix(from.time, to.time, t);
        key.x = mix(from.x, to.x, f);
        key.y = mix(from.y, to.y, f);
        key.angle = mix(from.angle, to.angle, f);
        key.alpha = static_cast<int32_t>(std::lround(mix(float(from.alpha), float(to.alpha), f)));
        uint32_t color = 0;
        // Each channel is mixed on its own, because mixing the packed number would carry from one
        // channel into the next. From 0x000000 to 0xFF0000 at f = 0.25 red is 63.75, rounded to
        // 64, giving 0x400000.
        for (int shift : {16, 8, 0}) {
            const float a = static_cast<float>(from.color >> shift & 0xFF);
            const float b = static_cast<float>(to.color >> shift & 0xFF);
            color |= static_cast<uint32_t>(std::lround(mix(a, b, f))) << shift;
        }
        key.color = color;
        // The key began as a copy of the previous one, and a sound named there must not be
        // repeated on every piece.
        key.sound.clear();
        key.linear = true;
        track->keys.push_back(key);
    }
    return true;
}

// The track's kind must be set before the call, since it decides the default for x and y and
// whether easing is allowed. Every key accepts every attribute, whatever the kind.
bool readTrack(const TiXmlElement* element, TrackSource* track, std::string* error) {
    for (const TiXmlElement* k = element->FirstChildElement(); k != nullptr;
         k = k->NextSiblingElement()) {
        if (std::strcmp(k->Value(), "key") != 0) {
            *error = std::string("unknown element <") + k->Value() + "> in a track";
            return false;
        }
        KeySource key;
        if (k->Attribute("time") == nullptr) {
            *error = "a key without a time";
            return false;
        }
        // A scale key that gives only x keeps y at 1, its natural size; a default of 0 would
        // flatten the picture.
        const float defaultScale = track->kind == TrackSource::SCALE ? 1.0f : 0.0f;
        if (!readFloat(k, "time", 0, &key.time, error) ||
            !readFloat(k, "x", defaultScale, &key.x, error) ||
            !readFloat(k, "y", defaultScale, &key.y, error) ||
            !readFloat(k, "angle", 0, &key.angle, error) ||
            !readInt(k, "alpha", 255, &key.alpha, error)) {
            return false;
        }
        if (key.alpha < 0 || key.alpha > 255) {
            *error = "alpha outside 0 to 255";
            return false;
        }
        if (const char* color = k->Attribute("color")) {
            if (!readColor(color, &key.color, error)) {
                return false;
            }
        }
        if (const char* sound = k->Attribute("sound")) {
            key.sound = sound;
        }
        // Without the attribute the key keeps the default of KeySource, as it does with "linear".
        if (const char* interpolation = k->Attribute("interpolation")) {
            if (std::strcmp(interpolation, "hold") == 0) {
                key.linear = false;
            } else if (std::strcmp(interpolation, "linear") != 0) {
                *error =
                    std::string("interpolation=\"") + interpolation + "\" is not hold or linear";
                return false;
            }
        }
        // Equal times are refused as well. The check comes before easing, which spreads its keys
        // between the two times and relies on the second being later.
        if (!track->keys.empty() && key.time <= track->keys.back().time) {
            *error = "the keys of a track must have ascending times";
            return false;
        }
        // Must run before this key is appended: the last key in the list is where the easing
        // starts, and the pieces have to stand between the two.
        if (const char* ease = k->Attribute("ease")) {
            if (!addEasedKeys(ease, track, key, error)) {
                return false;
            }
        }
        track->keys.push_back(key);
    }
    // AnimationSource::read relies on this when it takes the front key of each transform track.
    if (track->keys.empty()) {
        *error = "a track without keys";
        return false;
    }
    return true;
}

} // namespace

// Transform tracks may repeat a kind and are kept in document order, while alpha, color and sound
// may each appear once. A track may leave out times that others use, except that a transform track
// must start at the first frame.
bool AnimationSource::read(const TiXmlElement* element, std::string* error) {
    bool seen[3] = {false, false, false};
    for (const TiXmlElement* t = element->FirstChildElement(); t != nullptr;
         t = t->NextSiblingElement()) {
        if (std::strcmp(t->Value(), "track") != 0) {
            *error = std::string("unknown element <") + t->Value() + ">";
            return false;
        }
        const char* type = t->Attribute("type");
        static const struct {
            const char* name;
            TrackSource::Kind kind;
        } KINDS[] = {{"scale", TrackSource::SCALE},         {"rotate", TrackSource::ROTATE},
                     {"translate", TrackSource::TRANSLATE}, {"alpha", TrackSource::ALPHA},
                     {"color", TrackSource::COLOR},         {"sound", TrackSource::SOUND}};
        TrackSource track;
        bool known = false;
        for (const auto& kind : KINDS) {
            // A track without a type matches nothing and ends in the same error as an unknown one.
            if (type != nullptr && std::strcmp(type, kind.name) == 0) {
                track.kind = kind.kind;
                known = true;
            }
        }
        if (!known) {
            *error = std::string("track type \"") + (type ? type : "") + "\" is unknown";
            return false;
        }
        if (!readTrack(t, &track, error)) {
            return false;
        }
        // Depends on the order of the enum: the transform kinds must come up to and including
        // TRANSLATE, the others after it.
        if (track.kind <= TrackSource::TRANSLATE) {
            transforms.push_back(track);
            continue;
        }
        // ALPHA, COLOR and SOUND must be consecutive in the enum for their slots to be 0, 1 and 2
        // in seen.
        const int slot = track.kind - TrackSource::ALPHA;
        if (seen[slot]) {
            *error = std::string("a second ") + type + " track";
            return false;
        }
        seen[slot] = true;
        (track.kind == TrackSource::ALPHA ? alpha
                                          : (track.kind == TrackSource::COLOR ? color : sound)) =
            track;
    }
    // The set sorts the times and drops repeats, so keys at 0 and 1 in one track and at 0 and 0.5
    // in another make the three frames 0, 0.5 and 1. Times merge only when exactly equal.
    std::set<float> times;
    for (const TrackSource* track : {&alpha, &color, &sound}) {
        for (const KeySource& key : track->keys) {
            times.insert(key.time);
        }
    }
    for (const TrackSource& track : transforms) {
        for (const KeySource& key : track.keys) {
            times.insert(key.time);
        }
    }
    // Reached when the element has no tracks, because readTrack already refuses a track without
    // keys.
    if (times.empty()) {
        *error = "an animation without keys";
        return false;
    }
    // Keys made by easing count here: a single eased stretch can add seven frames besides its two
    // ends.
    if (times.size() > size_t(AnimationFormat::MAX_FRAMES) ||
        transforms.size() > size_t(AnimationFormat::MAX_TRANSFORMS)) {
        *error = "more frames or transform tracks than the game reads";
        return false;
    }
    for (const KeySource& key : sound.keys) {
        if (key.sound.size() > AnimationFormat::MAX_SOUND_NAME_BYTES) {
            *error = "a sound name longer than the game reads";
            return false;
        }
    }
    frameTimes.assign(times.begin(), times.end());
    for (const TrackSource& track : transforms) {
        // Comparing floats exactly is right here, as the first frame time is itself copied from
        // some key. An alpha key at 0 with a rotate track starting at 0.5 is refused, while an
        // alpha track may start late.
        if (track.keys.front().time != frameTimes.front()) {
            *error = "every transform track needs a key at the first time";
            return false;
        }
    }
    return true;
}

// An actor is added only once all of it has been read and checked, in document order. A movie
// without actors is accepted.
bool MovieSource::read(const TiXmlElement* element, std::string* error) {
    for (const TiXmlElement* a = element->FirstChildElement(); a != nullptr;
         a = a->NextSiblingElement()) {
        if (std::strcmp(a->Value(), "actor") != 0) {
            *error = std::string("unknown element <") + a->Value() + "> in a movie";
            return false;
        }
        ActorSource actor;
        const char* type = a->Attribute("type");
        if (type != nullptr && std::strcmp(type, "image") == 0) {
            actor.type = 0;
            const char* image = a->Attribute("image");
            if (image == nullptr || *image == '\0') {
                *error = "an image actor without image";
                return false;
            }
            actor.image = image;
        } else if (type != nullptr && std::strcmp(type, "text") == 0) {
            actor.type = 1;
            const char* font = a->Attribute("font");
            const char* text = a->Attribute("text");
            // The text may be empty but must be given; the font must be given and not empty.
            if (font == nullptr || *font == '\0' || text == nullptr) {
                *error = "a text actor needs a font and a text";
                return false;
            }
            actor.font = font;
            actor.text = text;
        } else {
            *error = "an actor's type must be image or text";
            return false;
        }
        if (!readFloat(a, "maxwidth", 0, &actor.maxWidth, error) ||
            !readFloat(a, "wrap", 0, &actor.wrapWidth, error) ||
            !readInt(a, "align", 0, &actor.alignment, error)) {
            return false;
        }
        if (actor.alignment < 0 || actor.alignment > 2) {
            *error = "align must be 0, 1 or 2";
            return false;
        }
        // All three strings are measured for either type of actor. size() counts bytes, so a text
        // with accented UTF-8 letters reaches the limit in fewer characters.
        for (const std::string* field : {&actor.image, &actor.text, &actor.font}) {
            if (field->size() > AnimationFormat::MAX_STRING_BYTES) {
                *error = "an actor's id or text is longer than the game reads";
                return false;
            }
        }
        // Tested before the actor is added, so exactly MAX_ACTORS fit and the next one is refused.
        if (actors.size() >= size_t(AnimationFormat::MAX_ACTORS)) {
            *error = "more actors than the game reads";
            return false;
        }
        // The animation's message goes to its own string so that the actor's number can be put in
        // front. The count of actors stored so far serves as that number, starting from 0: a fault
        // in the third reads "actor 2: ...".
        std::string why;
        if (!actor.animation.read(a, &why)) {
            *error = "actor " + std::to_string(actors.size()) + ": " + why;
            return false;
        }
        actors.push_back(actor);
    }
    return true;
}

/*
 * Plays an animation record: clock times become positions in the record, where the transform,
 * colour, alpha and sound tracks are sampled. The value queries go through mapTime, then
 * findFrame, then valueAt, which gives the key in force and, for a linear key, the next key and
 * the blend fraction. The record is shared and not changed; the frame index kept between calls is
 * a starting point for the next search.
 */
#include "game/effects/ImageAnimation.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"

#include <cmath>
#include <string>

namespace {

// Toward zero, saturated: a file's extreme or extrapolated value never reaches an undefined
// float-to-integer conversion.
int64_t towardZero(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // The limit fits int64_t and is exact as a double, so the conversions are well defined.
    const double limit = 1e15;
    if (value > limit) {
        return int64_t(limit);
    }
    if (value < -limit) {
        return -int64_t(limit);
    }
    return static_cast<int64_t>(value);
}

float lerp(float a, float b, float u) {
    return a + (b - a) * u;
}

} // namespace

ImageAnimation::ImageAnimation(std::shared_ptr<const AnimationRecord> record)
    : mRecord(std::move(record)) {
    // The sampling methods use the record without a null check.
    TESK_ASSERT(mRecord != nullptr);
}

// Scales the time since start by the speed, then adds the offset. Past the last frame time it
// holds there or, when looping, wraps. A negative result is returned unchanged, so linear keys
// extrapolate before the first frame.
float ImageAnimation::mapTime(float now, float start) const {
    float t = (now - start) * mSpeed + mTimeOffset;
    const float last = mRecord->getLastFrameTime();
    if (std::isnan(t)) {
        return 0.0f;
    }
    if (t > last) {
        if (!mLoop) {
            return last;
        }
        // A zero length would divide by zero, and an infinite time has no place in the loop.
        if (!(last > 0.0f) || !std::isfinite(t)) {
            return 0.0f;
        }
        // Removes whole loops: with last 10, a time of 23 loses 2 x 10 and gives 3. Exactly 10
        // does not get here and stays 10. Rounding can leave a tiny negative, which the next test
        // lifts to 0.
        t = t - std::floor(t / last) * last;
        if (t < 0.0f) {
            t = 0.0f;
        }
    }
    return t;
}

// Finds the last frame whose time is not above t, or frame 0 when t comes before it. The search
// starts from the previous answer, so steady playback moves few steps. With frame times in
// ascending order the starting frame does not affect the result.
int ImageAnimation::findFrame(float t) {
    const AnimationRecord& r = *mRecord;
    const int frames = r.getFrameCount();
    int i = mFrameIndex;
    if (i < 0 || i >= frames) {
        i = 0;
    }
    if (t >= r.getFrameTime(i)) {
        while (i + 1 < frames && t >= r.getFrameTime(i + 1)) {
            ++i;
        }
    } else {
        while (i > 0 && r.getFrameTime(i) > t) {
            --i;
        }
    }
    mFrameIndex = i;
    return i;
}

// Expects a time not yet limited by mapTime, which caps a non-looping time at the last frame and
// would never test as finished. Exactly the last frame time is not finished yet.
bool ImageAnimation::isFinished(float t) const {
    return !mLoop && t > mRecord->getLastFrameTime();
}

float ImageAnimation::getLength() const {
    return mRecord->getLastFrameTime() * mSpeed + mTimeOffset;
}

// Finds the key in force by walking back from the frame. False means the track has no key at all,
// and callers use their default.
bool ImageAnimation::valueAt(int track, float t, int frame, Value* value) const {
    const AnimationRecord& r = *mRecord;
    int f = frame;
    while (f >= 0 && !r.hasKey(track, f)) {
        --f;
    }
    if (f < 0) {
        // Nothing up to the frame: the first later key, as stored (colour and alpha tracks;
        // transform tracks always hold a key at frame 0).
        for (f = frame + 1; f < r.getFrameCount(); ++f) {
            if (r.getKey(track, f, &value->key)) {
                value->linear = false;
                return true;
            }
        }
        return false;
    }
    r.getKey(track, f, &value->key);
    // A linear key without a readable next key is held as a constant; next and u are set for the
    // linear case alone.
    value->linear = value->key.isLinear() && r.getKey(track, value->key.nextKeyFrame, &value->next);
    if (value->linear) {
        const float t0 = r.getFrameTime(f);
        const float t1 = r.getFrameTime(value->key.nextKeyFrame);
        // Two frames at one time: the earlier key's value.
        value->u = t1 > t0 ? (t - t0) / (t1 - t0) : 0.0f;
    }
    return true;
}

void ImageAnimation::applyTransforms(Tesk::Graphics* graphics, float now, float start) {
    const AnimationRecord& r = *mRecord;
    const float t = mapTime(now, start);
    const int frame = findFrame(t);
    // Track order matters: scaling, rotating and translating do not commute, so the same values in
    // another order draw differently. A track without keys adds nothing.
    for (int i = 0; i < r.getTransformCount(); ++i) {
        Value v;
        if (!valueAt(i, t, frame, &v)) {
            continue;
        }
        float x = v.key.x, y = v.key.y, angle = v.key.angle;
        if (v.linear) {
            x = lerp(v.key.x, v.next.x, v.u);
            y = lerp(v.key.y, v.next.y, v.u);
            float a0 = v.key.angle, a1 = v.next.angle;
            // The short way round: 350 to 10 passes through 360.
            if (std::fabs(a0 - a1) > 180.0f) {
                // The smaller angle gains a full turn: 10 to 350 becomes 370 to 350, with 360
                // halfway. A result above 360 still draws as the same rotation.
                if (a0 < a1) {
                    a0 += 360.0f;
                } else {
                    a1 += 360.0f;
                }
            }
            angle = lerp(a0, a1, v.u);
        }
        switch (r.getTransformType(i)) {
        case AnimationRecord::SCALE:
            graphics->preScale(x, y);
            break;
        case AnimationRecord::ROTATE:
            graphics->preRotateDegrees(angle);
            break;
        case AnimationRecord::TRANSLATE:
            graphics->preTranslate(x, y);
            break;
        default:
            break;
        }
    }
}

// Without colour keys the result is 0xFFFFFFFF. A held key is returned with all its stored bits.
uint32_t ImageAnimation::getColor(float now, float start) {
    if (!mRecord->hasColorKeys()) {
        return 0xFFFFFFFFu;
    }
    const float t = mapTime(now, start);
    Value v;
    if (!valueAt(AnimationRecord::TRACK_COLOR, t, findFrame(t), &v)) {
        return 0xFFFFFFFFu;
    }
    if (!v.linear) {
        return v.key.color;
    }
    uint32_t color = 0;
    // Each channel is blended in place, and the mask drops fraction bits that would spill into the
    // channel below: 0x0100 to 0x0200 at u 0.25 gives 0x0140, masked to 0x0100. Bits 24 to 31 of a
    // blended colour are 0.
    for (uint32_t mask : {0xFFu, 0xFF00u, 0xFF0000u}) {
        const double c0 = double(v.key.color & mask);
        const double c1 = double(v.next.color & mask);
        color |= static_cast<uint32_t>(towardZero(c0 + (c1 - c0) * double(v.u))) & mask;
    }
    return color;
}

int ImageAnimation::getAlpha(float now, float start) {
    if (!mRecord->hasAlphaKeys()) {
        return 255;
    }
    const float t = mapTime(now, start);
    Value v;
    if (!valueAt(AnimationRecord::TRACK_ALPHA, t, findFrame(t), &v)) {
        return 255;
    }
    int64_t alpha = v.key.alpha;
    if (v.linear) {
        // From 255 to 0 at u 0.25 this is 191.25, cut to 191. Doubles hold the keys' difference
        // without integer overflow.
        alpha = towardZero(double(v.key.alpha) +
                           (double(v.next.alpha) - double(v.key.alpha)) * double(v.u));
    }
    // A byte, whatever a file or an extrapolation asks for.
    return alpha < 0 ? 0 : (alpha > 255 ? 255 : int(alpha));
}

void ImageAnimation::playSoundCue(const char* id, const char* caller) {
    Tesk::Environment* env = Tesk::Environment::instance();
    Tesk::ResourceManager* resources = env->getResourceManager();
    // Without a resource manager the sound counts as not loaded and takes the same warning path.
    Tesk::Sound* sound = resources != nullptr ? resources->findLoadedSound(id) : nullptr;
    if (sound == nullptr) {
        TeskLib::logLine("WARNING: %s: sound \"%s\" is not loaded; cue skipped\n", caller, id);
        return;
    }
    Tesk::Environment::playSound(sound, false, 1.0f);
}

// Returns the first named cue in the window from the previous time up to, but not including, the
// current one. Pass the last call's now as previousNow, so windows meet without overlap: a key at
// 5 is skipped by 4 to 5 and found by 5 to 6.
const char* ImageAnimation::getSoundBetween(float previousNow, float now, float start) {
    const AnimationRecord& r = *mRecord;
    if (!r.hasSoundKeys()) {
        return nullptr;
    }
    const float tp = mapTime(previousNow, start);
    const float tn = mapTime(now, start);
    // Mapped time runs backwards when a loop wraps; such a step gives no cue.
    if (tn < tp) {
        return nullptr;
    }
    for (int k = findFrame(tp); k < r.getFrameCount() && tn > r.getFrameTime(k); ++k) {
        AnimationRecord::Keyframe key;
        const float time = r.getFrameTime(k);
        if (r.getKey(AnimationRecord::TRACK_SOUND, k, &key) && tp <= time && time < tn) {
            const char* name = r.getSoundName(key);
            if (name[0] != '\0') {
                return name;
            }
        }
    }
    return nullptr;
}

// Logs the record as text grids, one row per track and one column per frame.
void ImageAnimation::dump() const {
    Tesk::Environment* env = Tesk::Environment::instance();
    const AnimationRecord& r = *mRecord;
    const int transforms = r.getTransformCount();
    const int frames = r.getFrameCount();
    // Both tables are indexed by transform type, so their order must follow the type values 0 to
    // 2.
    static const char* const NAMES[] = {"  SCALE\n", "  ROTATE\n", "  TRANSLATE\n"};
    static const char* const SHORT[] = {"S]", "R]", "T]"};
    TeskLib::logLine("transforms (%d)\n", transforms);
    for (int i = 0; i < transforms; ++i) {
        const int type = r.getTransformType(i);
        TeskLib::logLine("%s", type >= 0 && type <= 2 ? NAMES[type] : "  ?\n");
    }
    TeskLib::logLine("frames (%d)\n", frames);
    AnimationRecord::Keyframe key;
    for (int i = 0; i < transforms; ++i) {
        std::string line = " [" + std::to_string(i) + "] ";
        for (int j = 0; j < frames; ++j) {
            // A dot is a frame without a key, a number is the next key's frame, and # is a key
            // with none after it.
            if (!r.getKey(i, j, &key)) {
                line += ". ";
            } else if (key.nextKeyFrame >= 0) {
                line += std::to_string(key.nextKeyFrame) + " ";
            } else {
                line += "# ";
            }
        }
        TeskLib::logLine("%s\n", line.c_str());
    }
    TeskLib::logLine("xforms\n");
    char buffer[64];
    for (int i = 0; i < transforms; ++i) {
        const int type = r.getTransformType(i);
        std::string line =
            " [" + std::to_string(i) + " " + (type >= 0 && type <= 2 ? SHORT[type] : "?]");
        for (int j = 0; j < frames; ++j) {
            if (!r.getKey(i, j, &key)) {
                line += "(-) ";
            } else if (type == AnimationRecord::ROTATE) {
                env->sprintf(buffer, sizeof buffer, "(%0.2f) ", key.angle);
                line += buffer;
            } else {
                env->sprintf(buffer, sizeof buffer, "(%0.2f,%0.2f) ", key.x, key.y);
                line += buffer;
            }
        }
        TeskLib::logLine("%s\n", line.c_str());
    }
    const struct {
        const char* title;
        int track;
    } others[] = {{" color: ", AnimationRecord::TRACK_COLOR},
                  {" alpha: ", AnimationRecord::TRACK_ALPHA},
                  {" sound: ", AnimationRecord::TRACK_SOUND}};
    // These tracks show just whether each frame has a key, not its value.
    for (const auto& other : others) {
        std::string line = other.title;
        for (int j = 0; j < frames; ++j) {
            line += r.hasKey(other.track, j) ? "# " : ". ";
        }
        TeskLib::logLine("%s\n", line.c_str());
    }
}

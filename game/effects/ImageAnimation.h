#pragma once
// ImageAnimation: a light player over a shared AnimationRecord. It keeps its own playback
// settings (loop, speed, time offset) and a cached frame index, and answers for a clock value
// the transforms to apply to a renderer, the colour, the alpha and the sound cue due since an
// earlier clock value.
//
// Times: `now` and `start` are values of the caller's clock in seconds, `start` the moment the
// animation began; the animation time is (now - start) x speed + time offset, wrapped into the
// record's length while looping (a length of 0 gives time 0) and held at the length otherwise.
//
// Rules of use:
// - Copies share the record (copying is how every further player is made); the record lives as
//   long as any player holds it.
// - Every query moves the cached frame index, so a player belongs to one thread (the main one).
// - Transforms are pre-transforms: each acts on the drawn object before whatever is on the
//   renderer's stack already.
#include "game/effects/AnimationRecord.h"

#include <cstdint>
#include <memory>

namespace Tesk {
class Graphics;
}

class ImageAnimation {
public:
    explicit ImageAnimation(std::shared_ptr<const AnimationRecord> record);
    ImageAnimation(const ImageAnimation& other) = default;
    ImageAnimation& operator=(const ImageAnimation&) = delete;
    virtual ~ImageAnimation() = default;

    void setLoop(bool loop) { mLoop = loop; }
    void setSpeed(float speed) { mSpeed = speed; }
    void setTimeOffset(float seconds) { mTimeOffset = seconds; }
    bool getLoop() const { return mLoop; }
    float getSpeed() const { return mSpeed; }
    float getTimeOffset() const { return mTimeOffset; }
    int getFrameIndex() const { return mFrameIndex; }
    const AnimationRecord* getRecord() const { return mRecord.get(); }
    const std::shared_ptr<const AnimationRecord>& getSharedRecord() const { return mRecord; }

    float mapTime(float now, float start) const;
    // The last frame whose time is not after t (0 when t lies before every frame); cached.
    int findFrame(float t);
    // Never while looping; else whether t (the time since start) lies after the last frame.
    bool isFinished(float t) const;
    // Last frame time x speed + time offset.
    float getLength() const;
    void applyTransforms(Tesk::Graphics* graphics, float now, float start);
    // 0xFFFFFFFF without colour keys; an interpolated colour has a zero top byte.
    uint32_t getColor(float now, float start);
    // 0 to 255; 255 without alpha keys.
    int getAlpha(float now, float start);
    // The sound id of the first sound key in [mapped previousNow, mapped now), or null. Nothing
    // when the mapped time wrapped back between the two.
    const char* getSoundBetween(float previousNow, float now, float start);
    // Plays a sound key's sound once. The id comes from the animation file and may name
    // anything: a sound that is unknown or whose group is not loaded is skipped with a WARNING
    // naming the caller.
    static void playSoundCue(const char* id, const char* caller);
    // A listing of the record through the environment's log, for diagnosis.
    void dump() const;

private:
    struct Value {
        AnimationRecord::Keyframe key;
        AnimationRecord::Keyframe next;
        bool linear = false;
        float u = 0;
    };
    // The track's key in force at t (frame i = findFrame(t)) and, when it interpolates, the
    // next key and the fraction. False when the track holds no key at all.
    bool valueAt(int track, float t, int frame, Value* value) const;

    std::shared_ptr<const AnimationRecord> mRecord;
    int mFrameIndex = 0;
    bool mLoop = true;
    float mSpeed = 1.0f;
    float mTimeOffset = 0.0f;
};

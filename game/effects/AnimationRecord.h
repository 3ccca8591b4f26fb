#pragma once
// AnimationRecord: the read-only data of one keyframe animation, checked once and then shared by
// any number of players (ImageAnimation). It keeps the file's bytes and answers through checked
// accessors; nothing is ever written into the buffer, so the same code reads both file forms on
// both builds: the 64-bit form (".binltl64", 8-byte offsets) and the i386 form (".binltl",
// 4-byte offsets), laid out as engine/core/AnimationFormat.h defines.
//
// Rules of use:
// - parse() refuses (null, with the reason) any record a player could not follow safely: short
//   header, counts out of range, arrays outside the buffer, inside the header, misaligned or
//   overlapping, key references out of bounds, a next key that is not a later key of the same
//   track, frame times that are not finite or not ascending, unterminated or out-of-table sound
//   names, a transform track without a key at frame 0, a flagged colour or alpha track without
//   keys. A record that parses keeps every invariant the players rely on.
// - Tracks are numbered 0 .. transforms - 1 for the transforms (in record order), then
//   TRACK_ALPHA, TRACK_COLOR and TRACK_SOUND.
// - Immutable after parse; safe to read from several threads.
#include "engine/core/AnimationFormat.h"
#include "game/effects/BinaryView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AnimationRecord {
public:
    enum TransformType { SCALE = 0, ROTATE = 1, TRANSLATE = 2 };
    enum Track { TRACK_ALPHA = -1, TRACK_COLOR = -2, TRACK_SOUND = -3 };

    // The layout (engine/core/AnimationFormat.h), shared with the animation compiler.
    static constexpr int HEADER_SIZE_64 = AnimationFormat::recordHeaderSize(8);
    static constexpr int HEADER_SIZE_32 = AnimationFormat::recordHeaderSize(4);
    static constexpr int KEYFRAME_SIZE = AnimationFormat::KEYFRAME_SIZE;
    // Keep a bad count from asking for huge tables.
    static constexpr int32_t MAX_FRAMES = AnimationFormat::MAX_FRAMES;
    static constexpr int32_t MAX_TRANSFORMS = AnimationFormat::MAX_TRANSFORMS;
    static constexpr size_t MAX_SOUND_NAME_BYTES = AnimationFormat::MAX_SOUND_NAME_BYTES;

    struct Keyframe {
        float x = 0;
        float y = 0;
        float angle = 0;
        int32_t alpha = 0;
        uint32_t color = 0;
        int32_t nextKeyFrame = -1; // a later frame of the same track, or 0 or below for none
        int32_t soundName = 0;     // byte offset in the string table
        int32_t interpolation = 0; // 1 linear, anything else holds
        bool isLinear() const {
            return interpolation == AnimationFormat::INTERPOLATION_LINEAR && nextKeyFrame > 0;
        }
    };

    using Bytes = std::vector<uint8_t>;

    // This build's form: offset width 8 and ".binltl64" on 64-bit builds, 4 and ".binltl" on
    // 32-bit ones.
    static int nativeOffsetWidth();
    static const char* nativeSuffix();
    static int headerSize(int offsetWidth) {
        return offsetWidth == 8 ? HEADER_SIZE_64 : HEADER_SIZE_32;
    }

    // Checks the record that begins at byte `start` of `bytes` (offset width 4 or 8). Null, with
    // the reason in *error when given, when any check fails.
    static std::shared_ptr<const AnimationRecord>
    parse(std::shared_ptr<const Bytes> bytes, size_t start, int offsetWidth, std::string* error);

    bool hasColorKeys() const { return mHasColorKeys; }
    bool hasAlphaKeys() const { return mHasAlphaKeys; }
    bool hasSoundKeys() const { return mHasSoundKeys; }
    int getTransformCount() const { return mTransformCount; }
    int getFrameCount() const { return mFrameCount; }
    // The type as stored (not necessarily one of TransformType).
    int32_t getTransformType(int transform) const;
    float getFrameTime(int frame) const;
    float getLastFrameTime() const { return getFrameTime(mFrameCount - 1); }

    // Whether the track holds a key at the frame; out-of-range arguments hold none.
    bool hasKey(int track, int frame) const { return keyPosition(track, frame) != 0; }
    // The key of the track at the frame; false (and *key untouched) when there is none.
    bool getKey(int track, int frame, Keyframe* key) const;
    // The sound id a sound key names; "" for none.
    const char* getSoundName(const Keyframe& key) const;

private:
    AnimationRecord() = default;
    bool check(std::string* error);
    // Row of the key table for a track, or -1.
    int row(int track) const;
    uint64_t keyPosition(int track, int frame) const;

    std::shared_ptr<const Bytes> mBytes;
    BinaryView mView;
    uint64_t mStart = 0;
    int mOffsetWidth = 8;
    bool mHasColorKeys = false;
    bool mHasAlphaKeys = false;
    bool mHasSoundKeys = false;
    int32_t mTransformCount = 0;
    int32_t mFrameCount = 0;
    uint64_t mTypesAt = 0; // absolute positions of the arrays
    uint64_t mTimesAt = 0;
    uint64_t mStringsAt = 0; // 0: no string table
    // Absolute position of each key, (transforms + 3) rows of frameCount entries; 0 for none.
    std::vector<uint64_t> mKeys;
};

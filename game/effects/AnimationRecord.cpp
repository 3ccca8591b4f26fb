/*
 * Validates one animation record in place and then serves it through index lookups. parse() builds
 * the object and hands it to check(), which caches the header values, turns offsets relative to
 * the record into absolute buffer positions, and fills mKeys with one position per track and
 * frame. The accessors reach a key through row() and keyPosition(), and a position of 0 means
 * absent throughout. check() calls hasKey() and getKey() itself in its last pass, so its stages
 * must stay in order: counts, arrays, overlaps, times, key positions, key contents.
 */
#include "game/effects/AnimationRecord.h"

#include <algorithm>
#include <cmath>

namespace {

namespace Fmt = AnimationFormat;

// Half-open byte range taken by one array; what names it in the overlap message.
struct Span {
    uint64_t begin;
    uint64_t end;
    std::string what;
};

std::string describe(const char* what, int index) {
    return std::string(what) + " " + std::to_string(index);
}

} // namespace

int AnimationRecord::nativeOffsetWidth() {
    return sizeof(void*) == 8 ? Fmt::OFFSET_WIDTH_64 : Fmt::OFFSET_WIDTH_32;
}

const char* AnimationRecord::nativeSuffix() {
    return sizeof(void*) == 8 ? Fmt::SUFFIX_64 : Fmt::SUFFIX_32;
}

std::shared_ptr<const AnimationRecord> AnimationRecord::parse(std::shared_ptr<const Bytes> bytes,
                                                              size_t start, int offsetWidth,
                                                              std::string* error) {
    // Other widths must stop here, because headerSize() and readOffset() treat everything except 8
    // as the 4-byte form.
    if (!bytes || (offsetWidth != 4 && offsetWidth != 8)) {
        if (error != nullptr) {
            *error = "no data";
        }
        return nullptr;
    }
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<AnimationRecord> record(new AnimationRecord());
    record->mBytes = std::move(bytes);
    // The view borrows the vector's memory, so mBytes has to be set first and held as long as the
    // record lives.
    record->mView = BinaryView(record->mBytes->data(), record->mBytes->size());
    record->mStart = start;
    record->mOffsetWidth = offsetWidth;
    if (!record->check(error)) {
        return nullptr;
    }
    return record;
}

bool AnimationRecord::check(std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    const int w = mOffsetWidth;
    const uint64_t header = static_cast<uint64_t>(headerSize(w));
    const uint64_t s = mStart;
    // Reads outside the buffer answer 0 rather than fail, so a cut-off header would pass for
    // zeros. This test also keeps mView.size() - s from wrapping in the checks below.
    if (!mView.contains(s, header)) {
        return fail("shorter than the record header");
    }
    mHasColorKeys = mView.i32(s + Fmt::RECORD_HAS_COLOR) != 0;
    mHasAlphaKeys = mView.i32(s + Fmt::RECORD_HAS_ALPHA) != 0;
    mHasSoundKeys = mView.i32(s + Fmt::RECORD_HAS_SOUND) != 0;
    mTransformCount = mView.i32(s + Fmt::RECORD_TRANSFORM_COUNT);
    mFrameCount = mView.i32(s + Fmt::RECORD_FRAME_COUNT);
    // Both counts are bounded before they size an array, which keeps the products and the
    // allocation of mKeys small.
    if (mTransformCount < 0 || mTransformCount > MAX_TRANSFORMS) {
        return fail("transform count " + std::to_string(mTransformCount) + " out of range");
    }
    if (mFrameCount < 1 || mFrameCount > MAX_FRAMES) {
        return fail("frame count " + std::to_string(mFrameCount) + " out of range");
    }
    const uint64_t T = static_cast<uint64_t>(mTransformCount);
    const uint64_t F = static_cast<uint64_t>(mFrameCount);
    uint64_t offsets[Fmt::RECORD_OFFSET_COUNT];
    for (int k = 0; k < Fmt::RECORD_OFFSET_COUNT; ++k) {
        mView.readOffset(s + uint64_t(Fmt::recordOffsetField(w, Fmt::RecordOffset(k))), w,
                         &offsets[k]);
    }

    std::vector<Span> spans;
    // Checks an array of count elements at a record offset; its absolute position goes to *at.
    auto array = [&](uint64_t offset, uint64_t count, uint64_t element, uint64_t align,
                     const std::string& what, uint64_t* at) {
        if (offset == 0) {
            return fail(what + " missing");
        }
        if (offset < header) {
            return fail(what + " inside the header");
        }
        // The offset is compared with the bytes left after the start, so a huge 8-byte value
        // cannot wrap s + offset. With 1000 bytes and a start of 200, an offset of 900 fails
        // against 800.
        if (offset > mView.size() - s || !mView.contains(s + offset, count * element)) {
            return fail(what + " outside the file");
        }
        // Alignment is judged on the absolute position: a start of 2 with an offset divisible by 4
        // is refused.
        if ((s + offset) % align != 0) {
            return fail(what + " misaligned");
        }
        *at = s + offset;
        spans.push_back(Span{*at, *at + count * element, what});
        return true;
    };

    uint64_t keysAt = 0;
    // Without transforms these two offsets are not looked at and may be 0.
    if (T > 0) {
        if (!array(offsets[Fmt::RECORD_TYPES], T, 4, 4, "transform types", &mTypesAt) ||
            !array(offsets[Fmt::RECORD_KEY_TABLE], T, w, w, "transform key table", &keysAt)) {
            return false;
        }
    }
    if (!array(offsets[Fmt::RECORD_TIMES], F, 4, 4, "frame times", &mTimesAt)) {
        return false;
    }
    // One row of key offsets per track: the transforms, then alpha, colour and sound.
    const uint64_t rows = T + 3;
    // This row order must match row(), because mKeys is filled by it and read back through row().
    std::vector<uint64_t> rowAt(rows, 0);
    for (uint64_t i = 0; i < T; ++i) {
        uint64_t offset = 0;
        // Transform keys lie two levels down: the table holds an offset per transform, which leads
        // to F offsets, which lead to the keyframes.
        mView.readOffset(keysAt + i * w, w, &offset);
        if (!array(offset, F, w, w, describe("keys of transform", int(i)), &rowAt[i])) {
            return false;
        }
    }
    // These three arrays are required even when the header flags say the track has no keys.
    if (!array(offsets[Fmt::RECORD_ALPHA_KEYS], F, w, w, "alpha keys", &rowAt[T]) ||
        !array(offsets[Fmt::RECORD_COLOR_KEYS], F, w, w, "colour keys", &rowAt[T + 1]) ||
        !array(offsets[Fmt::RECORD_SOUND_KEYS], F, w, w, "sound keys", &rowAt[T + 2])) {
        return false;
    }
    if (offsets[Fmt::RECORD_STRINGS] != 0) {
        if (offsets[Fmt::RECORD_STRINGS] < header) {
            return fail("string table inside the header");
        }
        if (offsets[Fmt::RECORD_STRINGS] >= mView.size() - s) {
            return fail("string table outside the file");
        }
        mStringsAt = s + offsets[Fmt::RECORD_STRINGS];
        // No length is known for the table, so a single byte stands for it in the overlap check.
        // The end of each name is checked with the sound keys.
        spans.push_back(Span{mStringsAt, mStringsAt + 1, "string table"});
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    // Once sorted by begin, any overlap shows up between some pair of neighbours. Ranges that only
    // touch, such as [100, 120) and [120, 140), pass. Keyframes are not entered, so several
    // references may share one.
    for (size_t i = 1; i < spans.size(); ++i) {
        if (spans[i - 1].end > spans[i].begin) {
            return fail(spans[i - 1].what + " and " + spans[i].what + " overlap");
        }
    }

    float previous = 0;
    for (uint64_t j = 0; j < F; ++j) {
        const float time = mView.f32(mTimesAt + j * 4);
        // This has to precede the order test: a NaN compares false with everything and would slip
        // through it. Equal neighbouring times are accepted.
        if (!std::isfinite(time)) {
            return fail(describe("time of frame", int(j)) + " is not finite");
        }
        if (j > 0 && time < previous) {
            return fail(describe("frame times descend at frame", int(j)));
        }
        previous = time;
    }

    // Row-major table: with 2 transforms and 10 frames it has 5 rows and 50 entries, and the alpha
    // key of frame 3 sits at 2 * 10 + 3 = 23.
    mKeys.assign(rows * F, 0);
    for (uint64_t r = 0; r < rows; ++r) {
        for (uint64_t j = 0; j < F; ++j) {
            uint64_t offset = 0;
            mView.readOffset(rowAt[r] + j * w, w, &offset);
            // A zero offset is legal here and means the track has no key at this frame; the entry
            // stays 0.
            if (offset == 0) {
                continue;
            }
            if (offset < header || offset > mView.size() - s ||
                !mView.contains(s + offset, KEYFRAME_SIZE) || (s + offset) % 4 != 0) {
                return fail(describe("key reference out of bounds at frame", int(j)));
            }
            mKeys[r * F + j] = s + offset;
        }
    }

    // A second pass is needed because hasKey(track, next) looks ahead to frames whose entries must
    // already be filled.
    for (uint64_t r = 0; r < rows; ++r) {
        const int track =
            r < T ? int(r) : (r == T ? TRACK_ALPHA : (r == T + 1 ? TRACK_COLOR : TRACK_SOUND));
        bool any = false;
        for (int j = 0; j < mFrameCount; ++j) {
            Keyframe key;
            if (!getKey(track, j, &key)) {
                continue;
            }
            any = true;
            const int next = key.nextKeyFrame;
            // Links must go strictly forward, so following them always ends. In a 10-frame record,
            // a key at frame 3 may name 7 if the track has a key there, but not 3 or 10; 0 or
            // below means no next key.
            if (next > 0 && (next <= j || next >= mFrameCount || !hasKey(track, next))) {
                return fail(describe("next key of frame", j) + " is not a later key of its track");
            }
            if (r < T &&
                !(std::isfinite(key.x) && std::isfinite(key.y) && std::isfinite(key.angle))) {
                return fail(describe("transform key at frame", j) + " is not finite");
            }
            if (track == TRACK_SOUND) {
                if (mStringsAt == 0 || key.soundName < 0 ||
                    mView.string(mStringsAt + uint64_t(key.soundName), MAX_SOUND_NAME_BYTES) ==
                        nullptr) {
                    return fail(describe("sound name at frame", j) + " outside the string table");
                }
            }
        }
        // Only transform tracks must begin at frame 0; the other tracks may start later.
        if (r < T && !hasKey(track, 0)) {
            return fail(describe("transform", int(r)) + " has no key at frame 0");
        }
        if ((track == TRACK_ALPHA && mHasAlphaKeys && !any) ||
            (track == TRACK_COLOR && mHasColorKeys && !any)) {
            return fail(track == TRACK_ALPHA ? "alpha track flagged but empty"
                                             : "colour track flagged but empty");
        }
    }
    return true;
}

int32_t AnimationRecord::getTransformType(int transform) const {
    if (transform < 0 || transform >= mTransformCount) {
        return -1;
    }
    return mView.i32(mTypesAt + uint64_t(transform) * 4);
}

float AnimationRecord::getFrameTime(int frame) const {
    if (frame < 0 || frame >= mFrameCount) {
        return 0.0f;
    }
    return mView.f32(mTimesAt + uint64_t(frame) * 4);
}

// With 4 transforms, tracks 0 to 3 map to themselves, alpha to row 4, colour to 5 and sound to 6.
int AnimationRecord::row(int track) const {
    if (track >= 0) {
        return track < mTransformCount ? track : -1;
    }
    switch (track) {
    case TRACK_ALPHA:
        return mTransformCount;
    case TRACK_COLOR:
        return mTransformCount + 1;
    case TRACK_SOUND:
        return mTransformCount + 2;
    default:
        return -1;
    }
}

// 0 can serve as "none" because check() stores only positions at least a header's length past the
// record start.
uint64_t AnimationRecord::keyPosition(int track, int frame) const {
    const int r = row(track);
    if (r < 0 || frame < 0 || frame >= mFrameCount) {
        return 0;
    }
    return mKeys[size_t(r) * size_t(mFrameCount) + size_t(frame)];
}

// Needs no bounds test of its own, since check() stored only positions with a whole keyframe
// inside the buffer.
bool AnimationRecord::getKey(int track, int frame, Keyframe* key) const {
    const uint64_t at = keyPosition(track, frame);
    if (at == 0) {
        return false;
    }
    key->x = mView.f32(at + Fmt::KEY_X);
    key->y = mView.f32(at + Fmt::KEY_Y);
    key->angle = mView.f32(at + Fmt::KEY_ANGLE);
    key->alpha = mView.i32(at + Fmt::KEY_ALPHA);
    key->color = static_cast<uint32_t>(mView.i32(at + Fmt::KEY_COLOR));
    key->nextKeyFrame = mView.i32(at + Fmt::KEY_NEXT);
    key->soundName = mView.i32(at + Fmt::KEY_SOUND);
    key->interpolation = mView.i32(at + Fmt::KEY_INTERPOLATION);
    return true;
}

// Tests again because the caller may pass a Keyframe that did not come from this record. The
// result points into the shared buffer, so it must not outlive it.
const char* AnimationRecord::getSoundName(const Keyframe& key) const {
    if (mStringsAt == 0 || key.soundName < 0) {
        return "";
    }
    const char* name = mView.string(mStringsAt + uint64_t(key.soundName), MAX_SOUND_NAME_BYTES);
    return name == nullptr ? "" : name;
}

#pragma once
// The two binary files of keyframe animations and cut-scenes, as the animation compiler
// (tools/zvanim) writes them and the game (game/effects) reads them: one definition of every
// offset, size, layout and limit, shared by the writer and the reader.
//
// Both files come in two forms that differ only in the width of their offset fields: 8 bytes in
// the 64-bit form (suffix ".binltl64"), 4 in the i386 form (".binltl"). Every number is
// little-endian; 32-bit fields are integers unless named a float. An offset of 0 means none.
//
// Animation record (offsets count from the record's first byte):
//   header: colour flag, alpha flag, sound flag, reserved, transform count T, frame count F
//           (32-bit each), then RECORD_OFFSET_COUNT offsets (RecordOffset);
//   transform types (T x 32-bit: 0 scale, 1 rotate, 2 translate), frame times (F floats),
//   the transform key table (T offsets of key rows), one key row per track (F offsets of
//   keyframes or 0), KEYFRAME_SIZE-byte keyframes, and a string table of NUL-terminated sound
//   names (key soundName: byte offset in it).
// Movie file (offsets count from the file's first byte):
//   header: reserved, actor count A (32-bit each), then MOVIE_OFFSET_COUNT offsets
//   (MovieOffset); A ACTOR_SIZE-byte actor records; the animation table (A offsets of animation
//   records); a string table (actor string fields: byte offsets in it); the records.
#include <cstddef>
#include <cstdint>

namespace AnimationFormat {

constexpr int OFFSET_WIDTH_64 = 8;
constexpr int OFFSET_WIDTH_32 = 4;
constexpr const char* SUFFIX_64 = ".binltl64";
constexpr const char* SUFFIX_32 = ".binltl";

// --- animation record header ---
constexpr int RECORD_HAS_COLOR = 0;
constexpr int RECORD_HAS_ALPHA = 4;
constexpr int RECORD_HAS_SOUND = 8;
constexpr int RECORD_TRANSFORM_COUNT = 16;
constexpr int RECORD_FRAME_COUNT = 20;
constexpr int RECORD_OFFSETS = 24;
enum RecordOffset {
    RECORD_TYPES = 0,
    RECORD_TIMES = 1,
    RECORD_KEY_TABLE = 2,
    RECORD_ALPHA_KEYS = 3,
    RECORD_COLOR_KEYS = 4,
    RECORD_SOUND_KEYS = 5,
    RECORD_STRINGS = 6,
    RECORD_OFFSET_COUNT = 7
};
constexpr int recordHeaderSize(int offsetWidth) {
    return RECORD_OFFSETS + RECORD_OFFSET_COUNT * offsetWidth;
}
constexpr int recordOffsetField(int offsetWidth, RecordOffset which) {
    return RECORD_OFFSETS + int(which) * offsetWidth;
}

// --- keyframe ---
constexpr int KEY_X = 0;              // float
constexpr int KEY_Y = 4;              // float
constexpr int KEY_ANGLE = 8;          // float
constexpr int KEY_ALPHA = 12;         // 0 .. 255
constexpr int KEY_COLOR = 16;         // 0xRRGGBB
constexpr int KEY_NEXT = 20;          // frame of the track's next key; 0 or below for none
constexpr int KEY_SOUND = 24;         // sound name: byte offset in the record's string table
constexpr int KEY_INTERPOLATION = 28; // 1 linear, anything else holds
constexpr int KEYFRAME_SIZE = 32;
constexpr int32_t INTERPOLATION_LINEAR = 1;

// --- movie header and actor record ---
constexpr int MOVIE_ACTOR_COUNT = 4;
constexpr int MOVIE_OFFSETS = 8;
enum MovieOffset {
    MOVIE_ACTORS = 0,
    MOVIE_ANIMATIONS = 1,
    MOVIE_STRINGS = 2,
    MOVIE_OFFSET_COUNT = 3
};
constexpr int movieHeaderSize(int offsetWidth) {
    return MOVIE_OFFSETS + MOVIE_OFFSET_COUNT * offsetWidth;
}
constexpr int movieOffsetField(int offsetWidth, MovieOffset which) {
    return MOVIE_OFFSETS + int(which) * offsetWidth;
}
constexpr int ACTOR_TYPE = 0;  // 0 image, 1 text
constexpr int ACTOR_IMAGE = 4; // string offsets
constexpr int ACTOR_TEXT = 8;
constexpr int ACTOR_FONT = 12;
constexpr int ACTOR_MAX_WIDTH = 16;  // float, 0 for none
constexpr int ACTOR_WRAP_WIDTH = 20; // float, 0 for none
constexpr int ACTOR_ALIGNMENT = 24;  // 0, 1, 2
constexpr int ACTOR_SIZE = 32;       // the last 4 bytes are reserved
constexpr int32_t ACTOR_IMAGE_TYPE = 0;
constexpr int32_t ACTOR_TEXT_TYPE = 1;

// --- limits: far above anything real data needs; anything beyond comes from a damaged file ---
constexpr int32_t MAX_FRAMES = 65536;
constexpr int32_t MAX_TRANSFORMS = 256;
constexpr int32_t MAX_ACTORS = 4096;
constexpr float MAX_WIDTH = 1e6f;                 // wrap and fit widths
constexpr std::size_t MAX_SOUND_NAME_BYTES = 256; // a resource id
constexpr std::size_t MAX_STRING_BYTES = 1024;    // an actor's id or text as written

// The layouts the readers and the writer were written for.
static_assert(recordHeaderSize(OFFSET_WIDTH_64) == 80, "64-bit record header");
static_assert(recordHeaderSize(OFFSET_WIDTH_32) == 52, "i386 record header");
static_assert(RECORD_FRAME_COUNT + 4 == RECORD_OFFSETS, "counts precede the offsets");
static_assert(KEY_INTERPOLATION + 4 == KEYFRAME_SIZE, "keyframe fields fill the keyframe");
static_assert(movieHeaderSize(OFFSET_WIDTH_64) == 32, "64-bit movie header");
static_assert(movieHeaderSize(OFFSET_WIDTH_32) == 20, "i386 movie header");
static_assert(MOVIE_ACTOR_COUNT + 4 == MOVIE_OFFSETS, "the count precedes the offsets");
static_assert(ACTOR_ALIGNMENT + 4 < ACTOR_SIZE, "actor fields fit the actor record");
static_assert(KEYFRAME_SIZE % 8 == 0 && ACTOR_SIZE % 8 == 0, "records keep 8-byte alignment");

} // namespace AnimationFormat

/*
 * Lays out animation records and movie files in one growing byte buffer: space is reserved
 * zero-filled, then fields are patched in by position. Positions are kept as indices because
 * growing the buffer can move it. A movie is built by placing the header, actors, table and
 * strings, then appending one animation record per actor and storing its start in the table.
 * Offsets inside a record count from that record's start, while those of the movie header and
 * table count from the start of the buffer.
 */
#include "tools/zvanim/RecordWriter.h"

#include "engine/core/AnimationFormat.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace Fmt = AnimationFormat;

// Rounds the current end up to a multiple of 8 and appends zeros there: with 13 bytes held,
// reserve(4) returns 16 and the size becomes 20. Callers rely on the zeros, since slots they never
// fill must read as 0.
size_t RecordWriter::reserve(size_t bytes) {
    const size_t at = (mBytes.size() + 7) & ~size_t(7);
    mBytes.resize(at + bytes, 0);
    return at;
}

// Shifting gives low byte first on any host: 0x01020304 is stored as 04 03 02 01. The four bytes
// must already be reserved, as nothing grows here.
void RecordWriter::put32(size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        mBytes[at + i] = uint8_t(value >> (8 * i));
    }
}

void RecordWriter::putFloat(size_t at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put32(at, bits);
}

// In the 4-byte form only the low half is stored, so offsets there must fit in 32 bits.
void RecordWriter::putOffset(size_t at, uint64_t value) {
    put32(at, uint32_t(value));
    if (mWidth == 8) {
        put32(at + 4, uint32_t(value >> 32));
    }
}

// Equal strings share one place: "a", "bc", "a" give offsets 1, 3, 1 and a table of 6 bytes.
// Offsets count from the table's start, and offset 0 is the empty string, whose terminator is the
// reserved zero byte.
size_t RecordWriter::writeStrings(const std::vector<std::string>& strings,
                                  std::vector<uint32_t>* offsets) {
    std::map<std::string, uint32_t> placed{{"", 0}};
    std::vector<std::string> order;
    uint32_t size = 1;
    for (const std::string& s : strings) {
        if (placed.emplace(s, size).second) {
            order.push_back(s);
            size += uint32_t(s.size()) + 1;
        }
    }
    const size_t at = reserve(size);
    for (const std::string& s : order) {
        std::memcpy(&mBytes[at + placed[s]], s.c_str(), s.size() + 1);
    }
    offsets->clear();
    for (const std::string& s : strings) {
        offsets->push_back(placed[s]);
    }
    return at;
}

size_t RecordWriter::writeAnimation(const AnimationSource& source) {
    const size_t header = size_t(Fmt::recordHeaderSize(mWidth));
    const size_t start = reserve(header);
    const size_t T = source.transforms.size();
    const size_t F = source.frameTimes.size();
    // Turns a key time into its frame index: with frames 0, 0.3 and 0.5, time 0.3 gives 1. The
    // time must be present in frameTimes exactly, or the index of a later frame comes back.
    auto frameOf = [&source](float time) {
        return int32_t(std::lower_bound(source.frameTimes.begin(), source.frameTimes.end(), time) -
                       source.frameTimes.begin());
    };

    // Position 0 can stand for "no array" because the header is reserved first, so no array starts
    // there.
    const size_t typesAt = T > 0 ? reserve(4 * T) : 0;
    const size_t timesAt = reserve(4 * F);
    const size_t tableAt = T > 0 ? reserve(mWidth * T) : 0;
    std::vector<const TrackSource*> tracks;
    std::vector<size_t> rows;
    for (const TrackSource& track : source.transforms) {
        tracks.push_back(&track);
        rows.push_back(reserve(mWidth * F));
    }
    // Rows for these three follow the T transform rows in this order, which the header fields
    // below rely on as rows[T], rows[T + 1] and rows[T + 2]. An empty track still gets its row,
    // left all zero.
    for (const TrackSource* track : {&source.alpha, &source.color, &source.sound}) {
        tracks.push_back(track);
        rows.push_back(reserve(mWidth * F));
    }

    std::vector<std::string> names;
    for (const KeySource& key : source.sound.keys) {
        names.push_back(key.sound);
    }
    std::vector<uint32_t> nameOffsets;
    const size_t stringsAt = writeStrings(names, &nameOffsets);

    for (size_t i = 0; i < T; ++i) {
        put32(typesAt + 4 * i, uint32_t(source.transforms[i].kind));
        putOffset(tableAt + mWidth * i, rows[i] - start);
    }
    for (size_t j = 0; j < F; ++j) {
        putFloat(timesAt + 4 * j, source.frameTimes[j]);
    }
    for (size_t r = 0; r < tracks.size(); ++r) {
        const std::vector<KeySource>& keys = tracks[r]->keys;
        for (size_t k = 0; k < keys.size(); ++k) {
            const KeySource& key = keys[k];
            const size_t at = reserve(Fmt::KEYFRAME_SIZE);
            putFloat(at + Fmt::KEY_X, key.x);
            putFloat(at + Fmt::KEY_Y, key.y);
            putFloat(at + Fmt::KEY_ANGLE, key.angle);
            put32(at + Fmt::KEY_ALPHA, uint32_t(key.alpha));
            put32(at + Fmt::KEY_COLOR, key.color);
            // The link is a frame index, not a key index: with frames 0, 0.2 and 0.5, a track
            // keyed at 0 and 0.5 stores 2 in its first key. The last key stores -1.
            put32(at + Fmt::KEY_NEXT,
                  k + 1 < keys.size() ? uint32_t(frameOf(keys[k + 1].time)) : uint32_t(-1));
            put32(at + Fmt::KEY_SOUND, tracks[r] == &source.sound ? nameOffsets[k] : 0);
            put32(at + Fmt::KEY_INTERPOLATION,
                  key.linear ? uint32_t(Fmt::INTERPOLATION_LINEAR) : 0u);
            // Frames where this track has no key keep offset 0, which cannot be mistaken for a key
            // because the record's header lies there.
            putOffset(rows[r] + mWidth * size_t(frameOf(key.time)), at - start);
        }
    }

    put32(start + Fmt::RECORD_HAS_COLOR, source.color.keys.empty() ? 0 : 1);
    put32(start + Fmt::RECORD_HAS_ALPHA, source.alpha.keys.empty() ? 0 : 1);
    put32(start + Fmt::RECORD_HAS_SOUND, source.sound.keys.empty() ? 0 : 1);
    put32(start + Fmt::RECORD_TRANSFORM_COUNT, uint32_t(T));
    put32(start + Fmt::RECORD_FRAME_COUNT, uint32_t(F));
    size_t fields[Fmt::RECORD_OFFSET_COUNT];
    fields[Fmt::RECORD_TYPES] = typesAt;
    fields[Fmt::RECORD_TIMES] = timesAt;
    fields[Fmt::RECORD_KEY_TABLE] = tableAt;
    fields[Fmt::RECORD_ALPHA_KEYS] = rows[T];
    fields[Fmt::RECORD_COLOR_KEYS] = rows[T + 1];
    fields[Fmt::RECORD_SOUND_KEYS] = rows[T + 2];
    fields[Fmt::RECORD_STRINGS] = stringsAt;
    for (int k = 0; k < Fmt::RECORD_OFFSET_COUNT; ++k) {
        // An absent array stays 0; subtracting start from it would wrap to a huge offset for
        // records placed later in a movie.
        putOffset(start + size_t(Fmt::recordOffsetField(mWidth, Fmt::RecordOffset(k))),
                  fields[k] == 0 ? 0 : fields[k] - start);
    }
    return start;
}

// Clearing first puts the header at position 0, so its fields are written without a base.
void RecordWriter::writeMovie(const MovieSource& source) {
    mBytes.clear();
    reserve(size_t(Fmt::movieHeaderSize(mWidth)));
    const size_t A = source.actors.size();
    const size_t actorsAt = A > 0 ? reserve(Fmt::ACTOR_SIZE * A) : 0;
    const size_t tableAt = A > 0 ? reserve(mWidth * A) : 0;
    std::vector<std::string> strings;
    for (const ActorSource& actor : source.actors) {
        // Each actor adds exactly three strings, blank where its type has no use for them, so
        // actor i finds its own at 3 * i to 3 * i + 2.
        strings.push_back(actor.type == 0 ? actor.image : "");
        strings.push_back(actor.type == 1 ? actor.text : "");
        strings.push_back(actor.type == 1 ? actor.font : "");
    }
    std::vector<uint32_t> offsets;
    const size_t stringsAt = writeStrings(strings, &offsets);
    for (size_t i = 0; i < A; ++i) {
        const ActorSource& actor = source.actors[i];
        const size_t at = actorsAt + Fmt::ACTOR_SIZE * i;
        put32(at + Fmt::ACTOR_TYPE, uint32_t(actor.type));
        put32(at + Fmt::ACTOR_IMAGE, offsets[3 * i]);
        put32(at + Fmt::ACTOR_TEXT, offsets[3 * i + 1]);
        put32(at + Fmt::ACTOR_FONT, offsets[3 * i + 2]);
        putFloat(at + Fmt::ACTOR_MAX_WIDTH, actor.maxWidth);
        putFloat(at + Fmt::ACTOR_WRAP_WIDTH, actor.wrapWidth);
        put32(at + Fmt::ACTOR_ALIGNMENT, uint32_t(actor.alignment));
    }
    for (size_t i = 0; i < A; ++i) {
        const size_t record = writeAnimation(source.actors[i].animation);
        putOffset(tableAt + mWidth * i, record);
    }
    put32(Fmt::MOVIE_ACTOR_COUNT, uint32_t(A));
    putOffset(size_t(Fmt::movieOffsetField(mWidth, Fmt::MOVIE_ACTORS)), actorsAt);
    putOffset(size_t(Fmt::movieOffsetField(mWidth, Fmt::MOVIE_ANIMATIONS)), tableAt);
    putOffset(size_t(Fmt::movieOffsetField(mWidth, Fmt::MOVIE_STRINGS)), stringsAt);
}

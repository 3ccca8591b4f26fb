#include "tools/zvanim/RecordWriter.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

const size_t KEYFRAME_SIZE = 32;
const size_t ACTOR_SIZE = 32;

} // namespace

size_t RecordWriter::reserve(size_t bytes) {
    const size_t at = (mBytes.size() + 7) & ~size_t(7);
    mBytes.resize(at + bytes, 0);
    return at;
}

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

void RecordWriter::putOffset(size_t at, uint64_t value) {
    put32(at, uint32_t(value));
    if (mWidth == 8) {
        put32(at + 4, uint32_t(value >> 32));
    }
}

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
    const size_t header = mWidth == 8 ? 80 : 52;
    const size_t start = reserve(header);
    const size_t T = source.transforms.size();
    const size_t F = source.frameTimes.size();
    auto frameOf = [&source](float time) {
        return int32_t(std::lower_bound(source.frameTimes.begin(), source.frameTimes.end(), time) -
                       source.frameTimes.begin());
    };

    const size_t typesAt = T > 0 ? reserve(4 * T) : 0;
    const size_t timesAt = reserve(4 * F);
    const size_t tableAt = T > 0 ? reserve(mWidth * T) : 0;
    std::vector<const TrackSource*> tracks;
    std::vector<size_t> rows;
    for (const TrackSource& track : source.transforms) {
        tracks.push_back(&track);
        rows.push_back(reserve(mWidth * F));
    }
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
            const size_t at = reserve(KEYFRAME_SIZE);
            putFloat(at + 0, key.x);
            putFloat(at + 4, key.y);
            putFloat(at + 8, key.angle);
            put32(at + 12, uint32_t(key.alpha));
            put32(at + 16, key.color);
            put32(at + 20,
                  k + 1 < keys.size() ? uint32_t(frameOf(keys[k + 1].time)) : uint32_t(-1));
            put32(at + 24, tracks[r] == &source.sound ? nameOffsets[k] : 0);
            put32(at + 28, key.linear ? 1 : 0);
            putOffset(rows[r] + mWidth * size_t(frameOf(key.time)), at - start);
        }
    }

    put32(start + 0, source.color.keys.empty() ? 0 : 1);
    put32(start + 4, source.alpha.keys.empty() ? 0 : 1);
    put32(start + 8, source.sound.keys.empty() ? 0 : 1);
    put32(start + 16, uint32_t(T));
    put32(start + 20, uint32_t(F));
    const size_t fields[7] = {typesAt,     timesAt,     tableAt,  rows[T],
                              rows[T + 1], rows[T + 2], stringsAt};
    for (int k = 0; k < 7; ++k) {
        putOffset(start + 24 + size_t(k) * mWidth, fields[k] == 0 ? 0 : fields[k] - start);
    }
    return start;
}

void RecordWriter::writeMovie(const MovieSource& source) {
    mBytes.clear();
    reserve(mWidth == 8 ? 32 : 20);
    const size_t A = source.actors.size();
    const size_t actorsAt = A > 0 ? reserve(ACTOR_SIZE * A) : 0;
    const size_t tableAt = A > 0 ? reserve(mWidth * A) : 0;
    std::vector<std::string> strings;
    for (const ActorSource& actor : source.actors) {
        strings.push_back(actor.type == 0 ? actor.image : "");
        strings.push_back(actor.type == 1 ? actor.text : "");
        strings.push_back(actor.type == 1 ? actor.font : "");
    }
    std::vector<uint32_t> offsets;
    const size_t stringsAt = writeStrings(strings, &offsets);
    for (size_t i = 0; i < A; ++i) {
        const ActorSource& actor = source.actors[i];
        const size_t at = actorsAt + ACTOR_SIZE * i;
        put32(at + 0, uint32_t(actor.type));
        put32(at + 4, offsets[3 * i]);
        put32(at + 8, offsets[3 * i + 1]);
        put32(at + 12, offsets[3 * i + 2]);
        putFloat(at + 16, actor.maxWidth);
        putFloat(at + 20, actor.wrapWidth);
        put32(at + 24, uint32_t(actor.alignment));
    }
    for (size_t i = 0; i < A; ++i) {
        const size_t record = writeAnimation(source.actors[i].animation);
        putOffset(tableAt + mWidth * i, record);
    }
    put32(4, uint32_t(A));
    putOffset(8, actorsAt);
    putOffset(8 + mWidth, tableAt);
    putOffset(8 + 2 * mWidth, stringsAt);
}

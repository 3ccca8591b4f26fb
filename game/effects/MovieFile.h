#pragma once
// MovieFile: the checked contents of one cut-scene file, shared by its template movie and every
// copy. The file holds a header (reserved, actor count, then the offsets of the actor records,
// the animation table and the string table: 8 bytes each in the 64-bit form ".binltl64", 4 in
// the i386 form ".binltl"), 32-byte actor records, one animation record (AnimationRecord) per
// actor, and NUL-terminated strings. Offsets count from the file's first byte; the string
// offsets of an actor count from the string table.
//
// parse() refuses (null, with the reason) a file whose header is short, whose actor count is
// out of range, whose arrays leave the file, sit in the header, are misaligned or overlap, with
// an actor type other than 0 and 1, a string outside the table or unterminated, a width that
// is not a finite number, a missing animation, or an animation record that fails its own
// checks. Nothing of a refused file is kept. Immutable afterwards.
#include "game/effects/AnimationRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MovieFile {
public:
    static constexpr int HEADER_SIZE_64 = 32;
    static constexpr int HEADER_SIZE_32 = 20;
    static constexpr int ACTOR_SIZE = 32;
    static constexpr int32_t MAX_ACTORS = 4096;
    // Wider than any screen; a wrap or fit width beyond it comes from a damaged file.
    static constexpr float MAX_WIDTH = 1e6f;

    struct ActorRecord {
        int32_t type = 0; // 0 image, 1 text
        std::string imageId;
        std::string text;
        std::string fontId;
        float maxWidth = 0;
        float wrapWidth = 0;
        int32_t alignment = 0;
    };

    static int headerSize(int offsetWidth) {
        return offsetWidth == 8 ? HEADER_SIZE_64 : HEADER_SIZE_32;
    }
    static std::shared_ptr<const MovieFile>
    parse(std::shared_ptr<const AnimationRecord::Bytes> bytes, int offsetWidth, std::string* error);

    int getActorCount() const { return int(mActors.size()); }
    const ActorRecord& getActorRecord(int i) const { return mActors[size_t(i)]; }
    const std::shared_ptr<const AnimationRecord>& getAnimation(int i) const {
        return mAnimations[size_t(i)];
    }

private:
    MovieFile() = default;

    std::shared_ptr<const AnimationRecord::Bytes> mBytes;
    std::vector<ActorRecord> mActors;
    std::vector<std::shared_ptr<const AnimationRecord>> mAnimations;
};

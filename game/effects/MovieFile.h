#pragma once
// MovieFile: the checked contents of one cut-scene file, shared by its template movie and every
// copy. The file (laid out as engine/core/AnimationFormat.h defines, in the 64-bit form
// ".binltl64" or the i386 form ".binltl") holds a header, actor records, the animation table
// pointing to one animation record (AnimationRecord) per actor, and NUL-terminated strings.
//
// parse() refuses (null, with the reason) a file whose header is short, whose actor count is
// out of range, whose arrays leave the file, sit in the header, are misaligned or overlap, with
// an actor type other than 0 and 1, a string outside the table, unterminated or longer than
// MAX_STRING_BYTES, a width that is not a finite number, a missing animation, an animation
// record that fails its own checks, or animation records whose key tables together are larger
// than the file (records of a sound file never share key rows). Actors naming the same record
// share it, checked once: the work and memory of a parse grow with the file's size only.
// Nothing of a refused file is kept. Immutable afterwards.
#include "game/effects/AnimationRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MovieFile {
public:
    // The layout (engine/core/AnimationFormat.h), shared with the animation compiler.
    static constexpr int HEADER_SIZE_64 = AnimationFormat::movieHeaderSize(8);
    static constexpr int HEADER_SIZE_32 = AnimationFormat::movieHeaderSize(4);
    static constexpr int ACTOR_SIZE = AnimationFormat::ACTOR_SIZE;
    static constexpr int32_t MAX_ACTORS = AnimationFormat::MAX_ACTORS;
    // Wider than any screen; a wrap or fit width beyond it comes from a damaged file.
    static constexpr float MAX_WIDTH = AnimationFormat::MAX_WIDTH;
    // Ids and texts as written (a "$NAME" text is replaced later).
    static constexpr size_t MAX_STRING_BYTES = AnimationFormat::MAX_STRING_BYTES;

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

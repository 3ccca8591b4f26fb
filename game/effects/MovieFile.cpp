/*
 * Turns the raw bytes of one cut-scene file into a list of actors and a matching list of
 * animations, or into null with a reason. The checks go from the outside in: header, actor count,
 * the three offsets, then each actor's strings, widths and animation, so that later reads rely on
 * bounds already proved. The object is filled privately and reaches the caller only once its
 * checks have passed.
 */
#include "game/effects/MovieFile.h"

#include "engine/core/AnimationFormat.h"
#include "game/effects/BinaryView.h"

#include <cmath>
#include <map>

namespace Fmt = AnimationFormat;

std::shared_ptr<const MovieFile>
MovieFile::parse(std::shared_ptr<const AnimationRecord::Bytes> bytes, int offsetWidth,
                 std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return nullptr;
    };
    if (!bytes || (offsetWidth != 4 && offsetWidth != 8)) {
        return fail("no data");
    }
    const BinaryView view(bytes->data(), bytes->size());
    const int w = offsetWidth;
    const uint64_t header = uint64_t(headerSize(w));
    if (!view.contains(0, header)) {
        return fail("shorter than the movie header");
    }
    const int32_t count = view.i32(Fmt::MOVIE_ACTOR_COUNT);
    if (count < 0 || count > MAX_ACTORS) {
        return fail("actor count " + std::to_string(count) + " out of range");
    }
    uint64_t actorsAt = 0, tableAt = 0, stringsAt = 0;
    view.readOffset(uint64_t(Fmt::movieOffsetField(w, Fmt::MOVIE_ACTORS)), w, &actorsAt);
    view.readOffset(uint64_t(Fmt::movieOffsetField(w, Fmt::MOVIE_ANIMATIONS)), w, &tableAt);
    view.readOffset(uint64_t(Fmt::movieOffsetField(w, Fmt::MOVIE_STRINGS)), w, &stringsAt);

    std::shared_ptr<MovieFile> movie(new MovieFile());
    movie->mBytes = bytes;
    if (count == 0) {
        return movie;
    }
    const uint64_t A = uint64_t(count);
    auto inside = [&](uint64_t at, uint64_t length, uint64_t align, const char* what,
                      std::string* why) {
        if (at == 0) {
            *why = std::string(what) + " missing";
        } else if (at < header) {
            *why = std::string(what) + " inside the header";
        } else if (!view.contains(at, length)) {
            *why = std::string(what) + " outside the file";
        } else if (at % align != 0) {
            *why = std::string(what) + " misaligned";
        } else {
            return true;
        }
        return false;
    };
    std::string why;
    // A is at most MAX_ACTORS, so the 64-bit products cannot overflow. No length is read for the
    // string table, so only its first byte is checked here and each string is checked when it is
    // fetched.
    if (!inside(actorsAt, A * ACTOR_SIZE, 4, "actor records", &why) ||
        !inside(tableAt, A * uint64_t(w), uint64_t(w), "animation table", &why) ||
        !inside(stringsAt, 1, 1, "string table", &why)) {
        return fail(why);
    }
    const uint64_t actorsEnd = actorsAt + A * ACTOR_SIZE;
    const uint64_t tableEnd = tableAt + A * uint64_t(w);
    // The ranges are half-open, so touching is allowed: with two actors and 8-byte offsets a table
    // at 96 ends at 112, and records starting at 112 pass. The string table's end is unknown, so
    // only its start is tested.
    if ((actorsAt < tableEnd && tableAt < actorsEnd) ||
        (stringsAt >= actorsAt && stringsAt < actorsEnd) ||
        (stringsAt >= tableAt && stringsAt < tableEnd)) {
        return fail("the actor records, animation table and string table overlap");
    }

    // Records by position: actors that share one share its check and its key table.
    std::map<uint64_t, std::shared_ptr<const AnimationRecord>> records;
    uint64_t keyTableBytes = 0;
    for (uint64_t i = 0; i < A; ++i) {
        const uint64_t at = actorsAt + i * ACTOR_SIZE;
        const std::string which = "actor " + std::to_string(i);
        ActorRecord actor;
        actor.type = view.i32(at + Fmt::ACTOR_TYPE);
        if (actor.type != Fmt::ACTOR_IMAGE_TYPE && actor.type != Fmt::ACTOR_TEXT_TYPE) {
            return fail(which + ": type " + std::to_string(actor.type) +
                        " is neither image nor text");
        }
        std::string* fields[3] = {&actor.imageId, &actor.text, &actor.fontId};
        const int fieldAt[3] = {Fmt::ACTOR_IMAGE, Fmt::ACTOR_TEXT, Fmt::ACTOR_FONT};
        for (int k = 0; k < 3; ++k) {
            const int32_t offset = view.i32(at + uint64_t(fieldAt[k]));
            // A negative offset must be caught before the cast: -1 would wrap round to the byte
            // just before the string table, which can lie inside the file.
            const char* s =
                offset < 0 ? nullptr : view.string(stringsAt + uint64_t(offset), MAX_STRING_BYTES);
            if (s == nullptr) {
                return fail(which + ": string outside the string table");
            }
            *fields[k] = s;
        }
        actor.maxWidth = view.f32(at + Fmt::ACTOR_MAX_WIDTH);
        actor.wrapWidth = view.f32(at + Fmt::ACTOR_WRAP_WIDTH);
        actor.alignment = view.i32(at + Fmt::ACTOR_ALIGNMENT);
        // NaN compares false with everything, so the size test alone would let it through;
        // isfinite() catches it.
        if (!std::isfinite(actor.maxWidth) || std::fabs(actor.maxWidth) > MAX_WIDTH ||
            !std::isfinite(actor.wrapWidth) || std::fabs(actor.wrapWidth) > MAX_WIDTH) {
            return fail(which + ": width out of range");
        }
        uint64_t recordAt = 0;
        view.readOffset(tableAt + i * uint64_t(w), w, &recordAt);
        if (recordAt == 0) {
            return fail(which + ": no animation");
        }
        // Tested in 64 bits before the cast to size_t, which could cut a large offset down to a
        // plausible one where size_t has 32 bits.
        if (recordAt >= bytes->size()) {
            return fail(which + ": animation outside the file");
        }
        // The reference is the map's own slot: null the first time a position is seen, filled by
        // the parse below, and reused as it is by later actors.
        std::shared_ptr<const AnimationRecord>& animation = records[recordAt];
        if (!animation) {
            std::string recordError;
            animation = AnimationRecord::parse(bytes, size_t(recordAt), w, &recordError);
            if (!animation) {
                return fail(which + ": animation: " + recordError);
            }
            // Each record's key rows lie in the file without overlapping one another; rows that
            // several records reuse would cost work and memory the file's size does not bound.
            keyTableBytes += uint64_t(animation->getTransformCount() + 3) *
                             uint64_t(animation->getFrameCount()) * uint64_t(w);
            // With 5 transforms, 10 frames and 8-byte offsets a record adds (5 + 3) * 10 * 8 = 640
            // bytes. A shared record adds this once, since later actors skip the block.
            if (keyTableBytes > bytes->size()) {
                return fail(which + ": the animations' key tables together exceed the file");
            }
        }
        // The two lists grow together, so one index gives an actor and its own animation;
        // MovieFactory::loadMovieFile() depends on that.
        movie->mActors.push_back(actor);
        movie->mAnimations.push_back(animation);
    }
    return movie;
}

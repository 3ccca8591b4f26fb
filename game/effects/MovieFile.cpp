#include "game/effects/MovieFile.h"

#include "game/effects/BinaryView.h"

#include <cmath>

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
    const int32_t count = view.i32(4);
    if (count < 0 || count > MAX_ACTORS) {
        return fail("actor count " + std::to_string(count) + " out of range");
    }
    uint64_t actorsAt = 0, tableAt = 0, stringsAt = 0;
    view.readOffset(8, w, &actorsAt);
    view.readOffset(8 + uint64_t(w), w, &tableAt);
    view.readOffset(8 + 2 * uint64_t(w), w, &stringsAt);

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
    if (!inside(actorsAt, A * ACTOR_SIZE, 4, "actor records", &why) ||
        !inside(tableAt, A * uint64_t(w), uint64_t(w), "animation table", &why) ||
        !inside(stringsAt, 1, 1, "string table", &why)) {
        return fail(why);
    }
    const uint64_t actorsEnd = actorsAt + A * ACTOR_SIZE;
    const uint64_t tableEnd = tableAt + A * uint64_t(w);
    if ((actorsAt < tableEnd && tableAt < actorsEnd) ||
        (stringsAt >= actorsAt && stringsAt < actorsEnd) ||
        (stringsAt >= tableAt && stringsAt < tableEnd)) {
        return fail("the actor records, animation table and string table overlap");
    }

    for (uint64_t i = 0; i < A; ++i) {
        const uint64_t at = actorsAt + i * ACTOR_SIZE;
        const std::string which = "actor " + std::to_string(i);
        ActorRecord actor;
        actor.type = view.i32(at);
        if (actor.type != 0 && actor.type != 1) {
            return fail(which + ": type " + std::to_string(actor.type) +
                        " is neither image nor text");
        }
        std::string* fields[3] = {&actor.imageId, &actor.text, &actor.fontId};
        for (int k = 0; k < 3; ++k) {
            const int32_t offset = view.i32(at + 4 + uint64_t(k) * 4);
            const char* s = offset < 0 ? nullptr : view.string(stringsAt + uint64_t(offset));
            if (s == nullptr) {
                return fail(which + ": string outside the string table");
            }
            *fields[k] = s;
        }
        actor.maxWidth = view.f32(at + 16);
        actor.wrapWidth = view.f32(at + 20);
        actor.alignment = view.i32(at + 24);
        if (!std::isfinite(actor.maxWidth) || std::fabs(actor.maxWidth) > MAX_WIDTH ||
            !std::isfinite(actor.wrapWidth) || std::fabs(actor.wrapWidth) > MAX_WIDTH) {
            return fail(which + ": width out of range");
        }
        uint64_t recordAt = 0;
        view.readOffset(tableAt + i * uint64_t(w), w, &recordAt);
        if (recordAt == 0) {
            return fail(which + ": no animation");
        }
        if (recordAt >= bytes->size()) {
            return fail(which + ": animation outside the file");
        }
        std::string recordError;
        std::shared_ptr<const AnimationRecord> animation =
            AnimationRecord::parse(bytes, size_t(recordAt), w, &recordError);
        if (!animation) {
            return fail(which + ": animation: " + recordError);
        }
        movie->mActors.push_back(actor);
        movie->mAnimations.push_back(animation);
    }
    return movie;
}

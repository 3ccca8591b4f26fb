// Level move scripts (a test tool's format, read from files beside the level sources): the input
// is the file, read by MoveScript::load. A script it accepts must hold only moves inside the
// format's limits; a refused one leaves the script empty and says why.
#include "FuzzSupport.h"

#include "support/MoveScript.h"
#include "support/SolutionFile.h"

#include <cmath>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    clearScratch();
    const std::string path = writeScratchFile("input.moves", data, size);
    MoveScript script;
    std::string error;
    if (!script.load(path, &error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(script.getMoves().empty() && script.getLevel().empty());
        return 0;
    }
    FUZZ_CHECK(script.getLevel().empty() || SolutionFile::isValidLevelName(script.getLevel()));
    FUZZ_CHECK(int(script.getMoves().size()) <= MoveScript::MAX_MOVES);
    for (const MoveScript::Move& move : script.getMoves()) {
        FUZZ_CHECK(std::isfinite(move.x) && std::fabs(move.x) <= MoveScript::MAX_COORDINATE);
        FUZZ_CHECK(std::isfinite(move.y) && std::fabs(move.y) <= MoveScript::MAX_COORDINATE);
        switch (move.kind) {
        case MoveScript::Move::WAIT:
            FUZZ_CHECK(move.ticks >= 1 && move.ticks <= MoveScript::MAX_WAIT);
            break;
        case MoveScript::Move::DRAG:
            FUZZ_CHECK(move.ticks >= MoveScript::MIN_DRAG_TICKS &&
                       move.ticks <= MoveScript::MAX_DRAG_TICKS);
            FUZZ_CHECK(!move.type.empty() && int(move.type.size()) <= MoveScript::MAX_TYPE_BYTES);
            break;
        case MoveScript::Move::CLICK:
            break;
        default:
            FUZZ_CHECK(false);
        }
    }
    return 0;
}

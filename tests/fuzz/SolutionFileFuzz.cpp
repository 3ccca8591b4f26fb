// Level solution files (a test tool's format, read from files the tests are given): the input is
// the file, read by SolutionFile::load. A file it accepts must hold only events inside the
// format's limits, in tick order, and come back unchanged through its own text form; then it is
// replayed through an input driver's devices as a scripted test would.
#include "FuzzSupport.h"

#include "support/FakeEnvironment.h"
#include "support/InputDriver.h"
#include "support/SolutionFile.h"

#include <cmath>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    clearScratch();
    FakeEnvironment env;
    const std::string path = writeScratchFile("input.solution", data, size);
    SolutionFile solution;
    std::string error;
    if (!solution.load(path, &error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(solution.getEvents().empty());
        return 0;
    }
    FUZZ_CHECK(solution.getLevel().empty() || SolutionFile::isValidLevelName(solution.getLevel()));
    int lastTick = 0;
    for (const SolutionEvent& e : solution.getEvents()) {
        FUZZ_CHECK(e.tick >= lastTick && e.tick <= SolutionFile::MAX_TICK);
        FUZZ_CHECK(e.mouse >= 0 && e.mouse < SolutionFile::MAX_MICE);
        FUZZ_CHECK(std::isfinite(e.x) && std::fabs(e.x) <= SolutionFile::MAX_COORDINATE);
        FUZZ_CHECK(std::isfinite(e.y) && std::fabs(e.y) <= SolutionFile::MAX_COORDINATE);
        FUZZ_CHECK(e.button >= 0 && e.button <= 2);
        lastTick = e.tick;
    }
    SolutionFile copy;
    FUZZ_CHECK(copy.parse(solution.format(), &error));
    FUZZ_CHECK(copy.getEvents() == solution.getEvents());
    FUZZ_CHECK(copy.getLevel() == solution.getLevel());

    // Replayed tick by tick, as far as the last event (bounded by the tick limit).
    InputDriver input(env);
    int replayed = 0;
    for (int tick = 0; tick <= solution.getLastTick(); ++tick) {
        replayed += solution.replayTick(tick, input);
    }
    FUZZ_CHECK(replayed == static_cast<int>(solution.getEvents().size()));
    return 0;
}

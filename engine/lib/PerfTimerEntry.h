#pragma once
// PerfTimerEntry: the statistics of one named section of the PerfTimer, in processor-time
// ticks of clock() (CLOCKS_PER_SEC per second).
#include <cstdint>
#include <string>

namespace TeskLib {

struct PerfTimerEntry {
    explicit PerfTimerEntry(const std::string& sectionName)
        : name(sectionName), startTime(-1), total(0), min(-1), max(-1), calls(0) {}

    std::string name;
    // Ticks at the open begin(); -1 while the section is not running.
    int64_t startTime;
    // Summed over all completed runs.
    int64_t total;
    // Shortest and longest run; -1 before the first.
    int64_t min;
    int64_t max;
    // Number of begin() calls.
    int32_t calls;
};

} // namespace TeskLib

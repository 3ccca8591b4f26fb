#pragma once
// PerfTimer: measures the processor time of named code sections. Bracket a section with
// begin(name) and end(name); while the profiler is off (the default) both return at once, so
// the calls can stay in shipped code. Turning it on starts an empty table, turning it off
// throws the table away. A section must not be begun again before it has ended; end() of a
// name never begun is ignored. Not thread-safe: main thread only.
#include "engine/lib/PerfTimerEntry.h"

#include <string>

namespace TeskLib {

class PerfTimer {
public:
    static void setEnabled(bool on);
    static bool isEnabled();
    static void begin(const std::string& name);
    static void end(const std::string& name);
    // The same for literal names: no text is built while the profiler is off, so a call on a
    // per-tick path costs nothing then.
    static void begin(const char* name);
    static void end(const char* name);
    static int getEntryCount();
    // The entry at that position in name order; index < getEntryCount() is required.
    static const PerfTimerEntry* getEntry(int index);

    PerfTimer() = delete;
};

} // namespace TeskLib

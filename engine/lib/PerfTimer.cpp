/*
 * Accumulates call counts and clock ticks per name between begin and end. setEnabled creates or
 * drops the shared table, and the other functions take its presence as the on switch. getEntry
 * reads the results in name order.
 */
#include "engine/lib/PerfTimer.h"

#include "engine/lib/TeskAssert.h"

#include <ctime>
#include <iterator>
#include <map>

namespace TeskLib {

namespace {
typedef std::map<std::string, PerfTimerEntry*> EntryMap;

// Exists exactly while the profiler is on.
EntryMap* gEntries = nullptr;

int64_t now() {
    return static_cast<int64_t>(std::clock());
}

void freeEntries() {
    if (gEntries == nullptr) {
        return;
    }
    for (EntryMap::value_type& e : *gEntries) {
        delete e.second;
    }
    delete gEntries;
    gEntries = nullptr;
}
} // namespace

// Frees the old entries either way, so switching on again restarts the counts and pointers from
// getEntry dangle.
void PerfTimer::setEnabled(bool on) {
    freeEntries();
    if (on) {
        gEntries = new EntryMap();
    }
}

bool PerfTimer::isEnabled() {
    return gEntries != nullptr;
}

void PerfTimer::begin(const std::string& name) {
    if (gEntries == nullptr) {
        return;
    }
    PerfTimerEntry*& entry = (*gEntries)[name];
    if (entry == nullptr) {
        entry = new PerfTimerEntry(name);
    }
    // A negative startTime marks a stopped timer: a name must end before it begins again, while
    // different names may overlap.
    TESK_ASSERT(entry->startTime < 0);
    entry->startTime = now();
    entry->calls++;
}

void PerfTimer::end(const std::string& name) {
    if (gEntries == nullptr) {
        return;
    }
    EntryMap::iterator it = gEntries->find(name);
    // An end whose begin ran before profiling was switched on finds no entry.
    if (it == gEntries->end()) {
        return;
    }
    PerfTimerEntry* entry = it->second;
    TESK_ASSERT(entry->startTime >= 0);
    int64_t t = now() - entry->startTime;
    entry->total += t;
    // Negative means no sample yet; ticks of 7 then 3 give total 10, min 3, max 7.
    if (entry->min < 0 || t < entry->min) {
        entry->min = t;
    }
    if (entry->max < 0 || t > entry->max) {
        entry->max = t;
    }
    entry->startTime = -1;
}

// Checks the switch first, so no string is built while profiling is off.
void PerfTimer::begin(const char* name) {
    if (gEntries != nullptr) {
        begin(std::string(name));
    }
}

void PerfTimer::end(const char* name) {
    if (gEntries != nullptr) {
        end(std::string(name));
    }
}

int PerfTimer::getEntryCount() {
    return gEntries == nullptr ? 0 : static_cast<int>(gEntries->size());
}

const PerfTimerEntry* PerfTimer::getEntry(int index) {
    TESK_ASSERT(gEntries != nullptr && index >= 0 && index < (int)gEntries->size());
    EntryMap::const_iterator it = gEntries->begin();
    std::advance(it, index);
    return it->second;
}

} // namespace TeskLib

/*
 * Turns the lines of a loudness description into roles and path patterns, and finds the role of a
 * sound by its path. read() and parse() differ only in where the lines come from; build() checks
 * them in order, so a role must be known before a sound names it. roleOf() tries the patterns with
 * matches() and accepts exactly one hit. The pointer it returns leads into the table's own list,
 * so the table must outlive it.
 */
#include "LoudnessTable.h"

#include "Description.h"
#include "DescriptionError.h"

LoudnessTable LoudnessTable::read(const std::string& path) {
    return build(path, Description::read(path));
}

LoudnessTable LoudnessTable::parse(const std::string& path, const std::string& text) {
    return build(path, Description::parse(path, text));
}

LoudnessTable LoudnessTable::build(const std::string& path,
                                   const std::vector<DescriptionLine>& lines) {
    LoudnessTable table;
    table.mPath = path;
    for (const DescriptionLine& line : lines) {
        if (line.command() == "role") {
            if (line.words().size() != 1)
                line.fail("say \"role NAME peak=DBFS rms=DBFS\"");
            Role role;
            role.name = line.words()[0];
            for (const Role& other : table.mRoles) {
                if (other.name == role.name)
                    line.fail("the role \"" + role.name + "\" is given twice");
            }
            role.peak = line.number("peak", -60, 0);
            role.rms = line.number("rms", -80, 0);
            role.tolerance = line.number("tolerance", 0.5, 20, 3);
            // The RMS of a signal cannot exceed its peak, so a pair like peak=-14 rms=-10 could
            // not be met.
            if (role.rms > role.peak)
                line.fail("the RMS target lies above the peak ceiling");
            line.finish(1);
            table.mRoles.push_back(role);
        } else if (line.command() == "sound") {
            if (line.words().size() != 2)
                line.fail("say \"sound PATH ROLE\"");
            Entry entry;
            entry.pattern = line.words()[0];
            entry.line = line.line();
            // The list's size stands for "not found", as no valid index reaches it. An index is
            // kept rather than a pointer because the list may still grow and move.
            entry.role = table.mRoles.size();
            for (size_t i = 0; i < table.mRoles.size(); ++i) {
                if (table.mRoles[i].name == line.words()[1])
                    entry.role = i;
            }
            if (entry.role == table.mRoles.size())
                line.fail("no role \"" + line.words()[1] + "\" above this line");
            line.finish(2);
            table.mEntries.push_back(entry);
        } else {
            line.fail("unknown line \"" + line.command() + "\" (role, sound)");
        }
    }
    return table;
}

// "*" matches any run of characters except "/".
bool LoudnessTable::matches(const std::string& pattern, const std::string& path) {
    // `star` is the place of the last "*" in the pattern and `resume` the place in the path where
    // the text it has taken so far ends.
    size_t p = 0, s = 0, star = std::string::npos, resume = 0;
    while (s < path.size()) {
        // A star first takes nothing; the branch for a mismatch lengthens it.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = s;
        } else if (p < pattern.size() && pattern[p] == path[s]) {
            ++p;
            ++s;
        } else if (star != std::string::npos && path[resume] != '/') {
            // Go back to just after the star and let it take one more character. For "a*c" and
            // "abbc" the star takes "b", then "bb", and then "c" fits. A "/" in the way ends the
            // attempt.
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    // The path is used up, so stars left over match nothing and anything else left in the pattern
    // is a mismatch.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

const LoudnessTable::Role* LoudnessTable::roleOf(const std::string& relative,
                                                 std::string& error) const {
    const Entry* found = nullptr;
    for (const Entry& entry : mEntries) {
        if (!matches(entry.pattern, relative))
            continue;
        // The search goes on after a hit, so that a second matching line is found and both line
        // numbers can be named.
        if (found != nullptr) {
            error = mPath + ":" + std::to_string(entry.line) + ": \"" + relative +
                    "\" matches this line and line " + std::to_string(found->line);
            return nullptr;
        }
        found = &entry;
    }
    if (found == nullptr) {
        error = mPath + ": no \"sound\" line gives the role of \"" + relative + "\"";
        return nullptr;
    }
    return &mRoles[found->role];
}

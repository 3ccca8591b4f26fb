#pragma once
// The loudness table (data/sounds.loudness): which role each sound plays and how loud a sound
// of that role is. zvsound sets every sound's level from it, and the data tests check the built
// sounds against the same table, so a role's level is written down once.
//
//   role click peak=-14 rms=-28 tolerance=3   # ceiling and momentary RMS in dBFS
//   sound res/sounds/global/click click       # path under data/ without ".snd", then the role
//   sound res/sounds/global/pipehit* pipe     # "*" stands for any characters within one name
//
// Roles come before the sounds that name them. Every sound must match exactly one "sound" line:
// a sound matched by none, or by two, is an error, so a new sound cannot slip in at a default
// level and two patterns cannot quietly disagree. Errors throw DescriptionError naming the
// file and the line.
#include "DescriptionLine.h"

#include <string>
#include <vector>

class LoudnessTable {
public:
    struct Role {
        std::string name;
        double peak = 0;      // ceiling of the sample peak, dBFS
        double rms = 0;       // target of the loudest momentary RMS, dBFS
        double tolerance = 3; // how far the momentary RMS may miss its target, dB
    };

    static LoudnessTable read(const std::string& path);
    static LoudnessTable parse(const std::string& path, const std::string& text);

    // The role of the sound at `relative` (under data/, without ".snd"); nullptr with `error`
    // saying why when no line or more than one matches.
    const Role* roleOf(const std::string& relative, std::string& error) const;

    static bool matches(const std::string& pattern, const std::string& path);

private:
    static LoudnessTable build(const std::string& path, const std::vector<DescriptionLine>& lines);

    struct Entry {
        std::string pattern;
        size_t role = 0;
        int line = 0;
    };
    std::string mPath;
    std::vector<Role> mRoles;
    std::vector<Entry> mEntries;
};

#pragma once
// LevelButtonUpdater: a one-shot script step that refreshes the island map from the current
// profile: each level's button ("lb_" + id) and pipe ("levelpipe_" + id) are shown exactly when
// the level is playable, each OCD flag ("ocd_" + id) exactly when the level's goal was met. The
// flag of the level just completed (when named) starts tiny and pops in two seconds later.
//
// Rules of use: made with new and deleted by the script after its single tick; it works on the
// game model's current level (the island level) and does nothing without one. Levels that are
// not on the current island, and every level without a current profile, count as locked.
#include "engine/lib/Tickable.h"

#include <string>

class LevelButtonUpdater : public TeskLib::Tickable {
public:
    static constexpr const char* BUTTON_PREFIX = "lb_";
    static constexpr const char* PIPE_PREFIX = "levelpipe_";
    static constexpr const char* FLAG_PREFIX = "ocd_";
    // The pop-in of a newly earned flag waits this long.
    static constexpr float FLAG_POP_DELAY = 2.0f;

    LevelButtonUpdater(bool buttons, bool pipes, bool flags, const std::string& justCompleted);

    // The refresh; finishes at once.
    bool tick() override;
    void cancel() override;

private:
    bool mButtons;
    bool mPipes;
    bool mFlags;
    std::string mJustCompleted;
};

#pragma once
// StoryProgress: what the story's rules read of a player's progress (Story). The player profile
// is the one the game uses; tests answer with a fake. A missing player is a null StoryProgress,
// which every rule of the story takes as a player who has done nothing yet.
#include <string>

class StoryProgress {
public:
    virtual ~StoryProgress() = default;

    // Level ids are folder names under res/levels (exact, case-sensitive).
    virtual bool isLevelCompleted(const std::string& id) const = 0;
    virtual bool isLevelSkipped(const std::string& id) const = 0;
    virtual bool isCorporationDestroyed() const = 0;
    virtual bool isCotmDestroyed() const = 0;
    virtual bool hasAcceptedTerms() const = 0;
};

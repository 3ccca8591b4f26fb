#pragma once
// EndCriteriaHeight: the level ends once an attached ball (one with an enabled strand) stands at
// or above a height. One ball of the current level is tested per question, round the ball list,
// so a tall tower is found within as many questions as there are balls; a level without balls
// never meets it.
#include "game/levels/EndCriteria.h"

class EndCriteriaHeight : public EndCriteria {
public:
    explicit EndCriteriaHeight(float height) : mHeight(height), mCursor(0) {}
    bool isMet() override;
    EndCriteria* clone() const override { return new EndCriteriaHeight(mHeight); }
    float getHeight() const { return mHeight; }

private:
    float mHeight;
    int mCursor;
};

#pragma once
// PopInFade: the grow-in and shrink-away of tooltips and level information popups, counted in
// whole fixed updates: 0 to 20 steps of 0.01 s of animation time (0.4 s each way at 50 updates
// a second). Counting steps keeps "fully hidden" an exact 0 that a float stepped by 0.01 would
// miss.
class PopInFade {
public:
    static constexpr int STEPS = 20;
    static constexpr float STEP_SECONDS = 0.01f;

    // One fixed update towards shown or hidden.
    void step(bool shown) {
        if (shown && mSteps < STEPS) {
            ++mSteps;
        } else if (!shown && mSteps > 0) {
            --mSteps;
        }
    }
    void reset() { mSteps = 0; }
    int getSteps() const { return mSteps; }
    bool isHidden() const { return mSteps == 0; }
    // The animation time the popup is drawn at: 0 to 0.2 s.
    float getTime() const { return mSteps * STEP_SECONDS; }

private:
    int mSteps = 0;
};

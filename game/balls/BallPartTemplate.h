#pragma once
// BallPartTemplate: one kind of part of a ball type (body, eye, decoration) as its type file
// describes it: image choices, where it sits and how far it moves when the ball looks around,
// whether it is an eye with a pupil, in which states it shows, rotation, stretch and scale.
// Owned by its BallTemplate, never changed after loading. Each ball makes one BallPart from it.
#include <string>
#include <vector>

class AnimTemplate;

class BallPartTemplate {
public:
    // Ball states 0..13 use the first 14 flags.
    static constexpr int NUM_STATE_FLAGS = 16;

    BallPartTemplate();
    virtual ~BallPartTemplate() = default;

    // Marks `state` as one the part shows in. Numbers outside the flags (999, no state) are
    // ignored: the reader warns about them.
    void addState(int state);
    // True when the part shows in `state` while the ball is awake.
    bool showsInState(int state) const;
    void setPupils(const std::vector<std::string>& pupilIds) { pupils = pupilIds; }
    void setPupilInset(float inset) { pupilinset = inset; }
    // One of the pupils chosen with a looks draw (ParticleRandom) modulo their count, or "" when
    // there are none.
    std::string getRandomPupil() const;

    std::string name;
    // Never empty in a loaded type (the reader refuses an empty list).
    std::vector<std::string> images;
    // The type's animation templates that name this part (not owned).
    std::vector<const AnimTemplate*> animations;
    int layer = 0;
    // Minimum and maximum of the resting offset from the ball's centre; minimum <= maximum.
    int x[2] = {0, 0};
    int y[2] = {0, 0};
    // Where the part moves when the ball looks fully left/right (up/down).
    int xrange[2] = {0, 0};
    int yrange[2] = {0, 0};
    bool sleeping = false;
    float scale = 1.0f;
    bool eye = false;
    std::vector<std::string> pupils;
    float pupilinset = 0.0f;
    bool rotate = false;
    // Speed at which the stretch is complete, scale along and across the motion; -1 none.
    float stretch[3] = {-1.0f, -1.0f, -1.0f};

private:
    bool mHasStates = false;
    bool mStates[NUM_STATE_FLAGS] = {};
};

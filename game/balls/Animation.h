#pragma once
// Animation: one running animation of a ball part, made from an AnimTemplate. The ball applies
// it to the renderer as a pre-transform just before it draws the part.
namespace Tesk {
class Graphics;
}
class AnimTemplate;

class Animation {
public:
    explicit Animation(const AnimTemplate* animTemplate) : mTemplate(animTemplate) {}
    virtual ~Animation() = default;
    // `time` is the game time in seconds.
    virtual void apply(Tesk::Graphics* graphics, float time) = 0;
    // The template it was made from (not owned).
    const AnimTemplate* getTemplate() const { return mTemplate; }
    // Whether the animation runs in the ball's current state; the ball sets it on each state
    // change.
    void setActive(bool active) { mActive = active; }
    bool isActive() const { return mActive; }

private:
    const AnimTemplate* mTemplate;
    bool mActive = false;
};

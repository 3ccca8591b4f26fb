#pragma once
// PopInFade: the grow-in and shrink-away of tooltips and level information popups (the first
// 0.2 s of "level_name_popup", forward then backward), counted in whole fixed updates: 0 to 20
// steps of 0.01 s of animation time (0.4 s each way at 50 updates a second). Counting steps
// keeps "fully hidden" an exact 0 that a float stepped by 0.01 would miss.
//
// Rules of use: the owner calls start() when it enters a scene (hidden, animation loaded when
// the factory has it), stop() when it leaves, step() every fixed update, and draws its labels
// with drawLabel() at a target looked up for that drawing. Main thread only.
#include <cstdint>
#include <memory>

namespace Tesk {
class Camera;
class Graphics;
class LabelGizmo;
class SceneObject;
} // namespace Tesk
class ImageAnimation;

class PopInFade {
public:
    static constexpr int STEPS = 20;
    static constexpr float STEP_SECONDS = 0.01f;

    PopInFade();
    ~PopInFade();

    // Fully hidden, with the animation loaded afresh.
    void start();
    // Releases the animation; nothing draws until the next start().
    void stop();
    // One fixed update towards shown or hidden.
    void step(bool shown) {
        if (shown && mSteps < STEPS) {
            ++mSteps;
        } else if (!shown && mSteps > 0) {
            --mSteps;
        }
    }
    bool isHidden() const { return mSteps == 0; }
    // The animation time the popup is drawn at: 0 to 0.2 s.
    float getTime() const { return mSteps * STEP_SECONDS; }

    // Draws the label at the target, in the target's space, scaled by the factor and the
    // animation. The label is attached to the target only for this drawing, so it never keeps
    // a pointer to a target that goes first.
    void drawLabel(Tesk::Graphics* graphics, Tesk::Camera* camera, Tesk::LabelGizmo* label,
                   Tesk::SceneObject* target, float factor) const;
    // Draws a label that stands in screen space at its own position, scaled by the factor and
    // the animation about that position.
    void drawScreenLabel(Tesk::Graphics* graphics, Tesk::LabelGizmo* label, float factor) const;

    // The colour of the labels: the current level's text colour, white without a level.
    static uint32_t textColor();

private:
    int mSteps = 0;
    std::unique_ptr<ImageAnimation> mAnimation;
};

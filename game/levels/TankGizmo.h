#pragma once
// TankGizmo: the little glass tank at the right edge of a level's screen. The balls that went
// down the exit pipe tumble in it, in a liquid whose level shows the share of the required balls
// collected so far. It lives in the level's own tank scene, whose physics world holds the tank
// body (four walls), a field pulling everything down and a field lifting what lies in the liquid.
//
// Rules of use:
// - Screen space. Hidden (off the right edge) until show; show and hide start a one-second slide
//   on the real clock, which updateSlide (once per game update) moves along.
// - The body and both fields exist exactly while the tank is in a scene with a physics world:
//   handleAdd makes them, handleRemove takes them out and deletes them.
// - The fill height and the balls drawn are those of the game's current level (GameServices).
#include "engine/scene/SceneObject.h"

#include <memory>

namespace TeskLib {
class SmoothTransitionFunction;
}
namespace Tesk {
class Image;
}
namespace PhysTesk {
class Body;
class LinearForceField;
} // namespace PhysTesk

class TankGizmo : public Tesk::SceneObject {
public:
    // The inner space spans y -71 to 71: the liquid is at most this high.
    static constexpr float MAX_FILL = 142.0f;
    // Area of the tank the level's tank fitting measures the balls against.
    static constexpr float CAPACITY = 11076.0f;
    // x of the tank's centre: this far left of the right edge when shown, right of it when not.
    static constexpr float SHOWN_INSET = 30.0f;
    static constexpr float HIDDEN_OUTSET = 60.0f;

    TankGizmo();
    ~TankGizmo() override;
    TankGizmo& operator=(const TankGizmo&) = delete;

    // A copy with the images, shown flag, capacity and the body and field references (re-pointed
    // to their copies by remap); no slide.
    TankGizmo* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;
    // Nothing; never finishes.
    bool tick() override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;
    void handleAdd(Tesk::Scene* scene) override;
    void handleRemove(Tesk::Scene* scene) override;

    // MAX_FILL times the current level's tank balls over its required balls, at most MAX_FILL;
    // a level that requires none (or no level) gives MAX_FILL.
    static float getFillHeight();
    void updatePosition();
    void show();
    // Also switches the lift off until the next show: a hidden tank lifts nothing.
    void hide();
    // The lift field follows the fill height; a running slide moves the tank and ends itself.
    void updateSlide();

    bool isShown() const { return mShown; }
    bool isSliding() const { return mSlide != nullptr; }
    float getCapacity() const { return mCapacity; }
    PhysTesk::Body* getBody() const { return mBody; }
    PhysTesk::LinearForceField* getPullField() const { return mPullField; }
    PhysTesk::LinearForceField* getLiftField() const { return mLiftField; }

private:
    TankGizmo(const TankGizmo& other);
    void startSlide(float fromX, float toX);
    void setLiftRegion();

    bool mShown;
    std::unique_ptr<TeskLib::SmoothTransitionFunction> mSlide;
    Tesk::Image* mBackground;
    Tesk::Image* mForeground;
    Tesk::Image* mLiquid;
    Tesk::Image* mLiquidTop;
    PhysTesk::Body* mBody;
    PhysTesk::LinearForceField* mPullField;
    PhysTesk::LinearForceField* mLiftField;
    float mCapacity;
};

#pragma once
// ExitPointer: a translucent arrow ("IMAGE_GLOBAL_EXIT_POINTER", pointing along its own x axis)
// on a circle around the screen point of the camera, turned towards the level's exit and
// bobbing inwards by up to 20 pixels. The level shows it while its exit is off the screen.
//
// Rules of use: the level is not owned and outlives the pointer; a copy made with a level copy
// points for the level's copy when the level is in the clone map (a cloneable level missing
// from the map is a programming error). setVisible switches the pointer's own flag, not the
// scene object's visibility. Nothing is drawn without a camera, an exit or the image. Main
// thread only.
#include "engine/scene/SceneObject.h"

namespace Tesk {
class Image;
}
class LevelServices;

class ExitPointer : public Tesk::SceneObject {
public:
    static constexpr uint32_t COLOR = 0x60FFFFFFu;

    explicit ExitPointer(LevelServices* level);

    ExitPointer* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;
    void setVisible(bool shown) override { mShown = shown; }
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;

    bool isShown() const { return mShown; }
    LevelServices* getLevel() const { return mLevel; }

    // Radians on the screen (counter-clockwise) from the camera towards the exit: atan of the
    // offset's slope, turned half round when the exit lies left of the camera.
    static float angleTowards(const TeskLib::Vector2& camera, const TeskLib::Vector2& exit);

private:
    ExitPointer(const ExitPointer& other) = default;

    Tesk::Image* mImage;
    LevelServices* mLevel;
    bool mShown;
};

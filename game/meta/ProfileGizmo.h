#pragma once
// ProfileGizmo: the button that stands for one profile slot. An empty slot invites the player to
// create a profile; a filled one shows the icon of the furthest island reached and the player's
// name, and while hovered also the balls collected and the time played. Clicking it sends the
// message its owner gave it (plain button).
//
// Rules of use:
// - Slot -1 hides the button; any slot 0..2 shows it again.
// - What it shows is read from the profile factory at each refresh (construction, entering a
//   scene, setSlot, mouse enter and leave); a changed profile shows after the next refresh.
// - A filled slot keeps the empty-slot images until hovered, by design of the art.
// - It draws itself (the button's label is not used). Disabled, as the world map shows the
//   current player, it draws only the name, at 0.7 of its size: no button image and no icon.
// - Never cloned with its scene.
#include "engine/core/UString.h"
#include "engine/scene/ButtonGizmo.h"

#include <string>

namespace Tesk {
class Graphics;
class Camera;
class Image;
} // namespace Tesk

class ProfileGizmo : public Tesk::ButtonGizmo {
public:
    ProfileGizmo(int slot, const std::string& id);

    ProfileGizmo* clone(TeskLib::CloneMap* map) override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;
    // Refreshes on entering a scene: the profiles may have changed while it was out of one.
    void handleAdd(Tesk::Scene* scene) override;
    void mouseEnter(Tesk::Mouse* mouse) override;
    void mouseLeave(Tesk::Mouse* mouse) override;
    virtual void drawHovered(Tesk::Graphics* graphics, Tesk::Camera* camera);
    virtual void drawNormal(Tesk::Graphics* graphics, Tesk::Camera* camera);

    void setSlot(int slot);
    int getSlot() const { return mSlot; }
    bool isHovered() const { return mHovered; }
    void refresh();

    // The profile's name as shown; empty for an empty slot.
    const Tesk::UString& getName() const { return mName; }
    // The icon of the furthest island whose first level the profile has unlocked, or null.
    Tesk::Image* getIslandIcon() const { return mIslandIcon; }

    // "hh:mm:ss" of whole seconds (negative and non-finite times count as 0).
    static std::string formatPlayTime(float seconds);

private:
    // Both drawings start alike: the transform pushed, scaled by s about the button's place.
    // False (nothing pushed) when the place cannot be known.
    bool beginDraw(Tesk::Graphics* graphics, Tesk::Camera* camera, float s);
    float drawScale(Tesk::Graphics* graphics) const;
    // An empty slot draws its invitation (moved into place) and answers true; a filled one
    // draws nothing here.
    bool drawEmptySlot(Tesk::Graphics* graphics, float s);
    // The name's text scale: 1.1, less for a name longer than `share` of the art's width.
    float nameScale(Tesk::Font* font, Tesk::Image* image, float share) const;

    int mSlot;
    bool mHovered;
    bool mFilled;
    Tesk::Image* mIslandIcon;
    Tesk::UString mName;
    Tesk::UString mBallCount;
    Tesk::UString mBallCaption;
    Tesk::UString mTimePlayed;
    Tesk::UString mTimeCaption;
    Tesk::UString mEmptyText;
};

#pragma once
// ProfileGizmo: the button that stands for one profile slot. An empty slot invites the player to
// create a profile; a filled one shows the player's name, and while hovered also the balls
// collected and the time played. Clicking it sends the message its owner gave it (plain button).
//
// Rules of use:
// - Slot -1 hides the button; any slot 0..2 shows it again.
// - What it shows is read from the profile factory at each refresh (construction, setSlot,
//   mouse enter and leave); a changed profile shows after the next refresh.
// - A filled slot keeps the empty-slot images until hovered, by design of the art.
// - Never cloned with its scene.
#include "engine/core/UString.h"
#include "engine/scene/ButtonGizmo.h"

#include <string>

class ProfileGizmo : public Tesk::ButtonGizmo {
public:
    ProfileGizmo(int slot, const std::string& id);

    ProfileGizmo* clone(TeskLib::CloneMap* map) override;
    void mouseEnter(Tesk::Mouse* mouse) override;
    void mouseLeave(Tesk::Mouse* mouse) override;

    void setSlot(int slot);
    int getSlot() const { return mSlot; }
    bool isHovered() const { return mHovered; }
    void refresh();

    // "hh:mm:ss" of whole seconds (negative and non-finite times count as 0).
    static std::string formatPlayTime(float seconds);

private:
    int mSlot;
    bool mHovered;
    std::string mIslandIcon;
};

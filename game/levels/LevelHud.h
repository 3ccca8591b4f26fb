#pragma once
// LevelHud: what a level shows over its play field: the letterbox bars and their slide, the menu
// and retry buttons with the restart group that magnifies them, the collected-ball counter, and
// the texts the level looks up in the string tables.
//
// Owned by one LevelModel, which decides when the buttons are made, hidden or highlighted; this
// class keeps the objects and their state consistent. Callers read it through LevelModel::getHud.
// It asks nothing of the level: the scene comes with each call that adds to it, the screen from
// ScreenSize and the game's state from GameServices, so it also stands alone over a bare scene.
// The buttons, the group and the counter live in the level's scene, which the owner passes in
// (the scene is borrowed, not kept). They are this class's: its destructor removes them from the
// scene and deletes them, so the owner destroys it before the scene goes back to the cache.
#include "engine/core/UString.h"
#include "engine/lib/Rect.h"

#include <memory>
#include <string>

namespace TeskLib {
class CloneMap;
class SmoothTransitionFunction;
} // namespace TeskLib
namespace Tesk {
class ButtonGizmo;
class ButtonGroup;
class Scene;
} // namespace Tesk

class CollectedGizmo;

class LevelHud {
public:
    // The bars are off and the visible area is the whole screen.
    LevelHud();
    // An undo copy into the scene copy: the letterbox and the switches are copied; the counter is
    // cloned into the scene; the menu button is the scene copy's (looked up in the map, which
    // must hold it) and joins a new restart group; a retry button is made anew when the source
    // had one (both the group and the retry button are transient, so the scene copy has none).
    LevelHud(const LevelHud& source, TeskLib::CloneMap* map, Tesk::Scene* scene);
    LevelHud(const LevelHud&) = delete;
    LevelHud& operator=(const LevelHud&) = delete;
    // Removes from their scenes and deletes the counter, the group, then the buttons (the group
    // lists the buttons).
    ~LevelHud();

    // The game's text of an id; the id itself (WARNING) when the tables lack it.
    static Tesk::UString lookUpString(const std::string& id);
    // The text as a printf format of one value when it holds exactly the conversions given (for
    // example "f"); else the text as it is, with a WARNING.
    static Tesk::UString formatString(const std::string& id, const char* conversions, double value);

    // --- letterbox ---
    void setLetterboxLocked(Tesk::Scene* scene, bool locked);
    bool isLetterboxLocked() const { return mLetterboxLocked; }
    void setLetterboxed(Tesk::Scene* scene, bool shown, bool immediately);
    void updateLetterbox(bool force);
    bool isLetterboxShown() const { return mLetterboxShown; }
    float getLetterboxFactor() const { return mLetterboxFactor; }
    TeskLib::Rect getLetterboxRect() const;

    // --- buttons ---
    Tesk::ButtonGroup* getRestartGroup(Tesk::Scene* scene);
    void createMenuButton(Tesk::Scene* scene);
    void createRetryButton(Tesk::Scene* scene);
    // Keeps the menu button (added to the scene); an earlier one is removed and deleted.
    void setMenuButton(Tesk::Scene* scene, Tesk::ButtonGizmo* button);
    Tesk::ButtonGizmo* getMenuButton() const { return mMenuButton; }
    Tesk::ButtonGizmo* getRetryButton() const { return mRetryButton; }
    void positionMenuButton();
    void positionRetryButton();
    void highlightRetryButton();
    // Disables and hides a visible retry button; true when it did.
    bool hideRetryButton();
    void hideMenuButton();
    // The buttons, the scene's terminal button and the restart group follow the switch.
    void setButtonsEnabled(Tesk::Scene* scene, bool enabled);
    bool getButtonsEnabled() const { return mButtonsEnabled; }

    // --- counter ---
    CollectedGizmo* getCollectedGizmo() const { return mCollectedGizmo; }
    // Keeps the counter (added to the scene); an earlier one is removed and deleted.
    void setCollectedGizmo(Tesk::Scene* scene, CollectedGizmo* gizmo);

    // After a screen size change: the counter, the buttons, the camera's base zoom and the
    // visible area between the letterbox bars (a running slide of the bars stays where it is).
    void layout(Tesk::Scene* scene);

private:
    void updateLetterboxRect();

    TeskLib::Rect mLetterboxRect;
    float mLetterboxFactor = 0.0f;
    bool mLetterboxShown = false;
    bool mLetterboxLocked = false;
    std::unique_ptr<TeskLib::SmoothTransitionFunction> mLetterboxCurve;
    bool mButtonsEnabled = true;
    Tesk::ButtonGizmo* mRetryButton = nullptr;
    Tesk::ButtonGroup* mRestartGroup = nullptr;
    CollectedGizmo* mCollectedGizmo = nullptr;
    Tesk::ButtonGizmo* mMenuButton = nullptr;
};

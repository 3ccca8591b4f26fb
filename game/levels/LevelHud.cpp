/*
 * Builds and places the level's on-screen controls, holds its counter, looks up its texts and
 * slides the letterbox bars in and out. Buttons are made once, handed to the scene and listed in a
 * restart group that is created on first use. The letterbox keeps a factor from 0 to 1 that
 * updateLetterbox moves a step per call, and the visible rectangle is derived from it through a
 * curve. Showing the bars disables the buttons, and hiding them enables the buttons again. The
 * layout call recomputes positions and rectangle from the current screen size, so it has to follow
 * a change of that size.
 */
#include "game/levels/LevelHud.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/TextFormat.h"
#include "engine/lib/CloneMap.h"
#include "engine/lib/Cloneable.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/SmoothTransitionFunction.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/ButtonGroup.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/core/GameServices.h"
#include "game/core/GameState.h"
#include "game/core/ScreenSize.h"
#include "game/levels/CollectedGizmo.h"

#include <algorithm>
#include <string>

namespace {

// The share of a button's width its word may take: the round retry art is a disc a little
// narrower than its picture, with a rim the word must not cover.
constexpr float WORD_ROOM = 0.6f;

Tesk::ResourceManager* resources() {
    return Tesk::Environment::exists() ? Tesk::Environment::instance()->getResourceManager()
                                       : nullptr;
}

// Works with whatever resources are there: without a manager the pictures are null, and without
// the font the button has no text. The new button is in no scene yet; the caller adds it.
Tesk::ButtonGizmo* makeButton(const std::string& id, const char* up, const char* over, float depth,
                              const Tesk::UString& text) {
    Tesk::ResourceManager* manager = resources();
    Tesk::Image* upImage = manager != nullptr ? manager->getImage(up) : nullptr;
    Tesk::Image* overImage =
        (manager != nullptr && over != nullptr) ? manager->getImage(over) : nullptr;
    auto* button = new Tesk::ButtonGizmo(id, upImage, overImage, nullptr, nullptr, depth);
    Tesk::Font* font = manager != nullptr ? manager->findUsableFont("FONT_OUTLINE_18") : nullptr;
    if (font == nullptr) {
        TeskLib::logLine("WARNING: LevelModel: font %s missing; button without text\n",
                         "FONT_OUTLINE_18");
    } else {
        button->setFont(font);
        button->setText(text);
        // The word is written over the art: a longer one (a translation, or "retry" on the round
        // retry button) is drawn smaller rather than past the art's rim.
        const Tesk::LabelGizmo* label = button->getLabel();
        const float room = WORD_ROOM * float(button->getWidth());
        // The label can be measured only after font and text are set. On a button 100 wide the
        // room is 60, so a word 90 wide is scaled by 60/90, about 0.67; a word that fits keeps its
        // size.
        if (label != nullptr && float(label->getWidth()) > room && label->getWidth() > 0) {
            button->setTextScale(room / float(label->getWidth()));
        }
    }
    button->setUseCamera(0);
    button->setTopLayer(true);
    return button;
}

// The bars slide along this curve of their factor.
TeskLib::SmoothTransitionFunction* makeLetterboxCurve() {
    return new TeskLib::SmoothTransitionFunction(0.0f, 1.0f, 0.0f, 0.35f);
}

} // namespace

// The rectangle starts as the whole screen, with no bars.
LevelHud::LevelHud() : mLetterboxCurve(makeLetterboxCurve()) {
    const ScreenSize screen = ScreenSize::current();
    mLetterboxRect = TeskLib::Rect(false, 0.0f, 0.0f, screen.width, screen.height);
}

// Copies the letterbox values but makes a curve of its own. The three gizmos are each carried over
// differently: the counter is cloned here, the menu button is looked up in the clone map, and the
// retry button is built anew.
LevelHud::LevelHud(const LevelHud& source, TeskLib::CloneMap* map, Tesk::Scene* scene)
    : mLetterboxRect(source.mLetterboxRect), mLetterboxFactor(source.mLetterboxFactor),
      mLetterboxShown(source.mLetterboxShown), mLetterboxLocked(source.mLetterboxLocked),
      mLetterboxCurve(makeLetterboxCurve()), mButtonsEnabled(source.mButtonsEnabled) {
    if (source.mCollectedGizmo != nullptr) {
        CollectedGizmo* counter = source.mCollectedGizmo->clone(map);
        // The clone's references are pointed at the copied objects before the counter goes into
        // the new scene.
        counter->remap(*map);
        setCollectedGizmo(scene, counter);
    }
    if (source.mMenuButton != nullptr) {
        // The map must already hold the button's copy, so the scene's objects are cloned before
        // this constructor runs.
        mMenuButton = TeskLib::Cloneable::remapped(*map, source.mMenuButton);
        // The source's group is transient, so the copied scene has none: without a group of its
        // own the copy's button would neither magnify nor follow setButtonsEnabled's group.
        if (mMenuButton != nullptr) {
            getRestartGroup(scene)->addButton(mMenuButton);
        }
    }
    if (source.mRetryButton != nullptr) {
        // The retry button is transient like the group, so it is created afresh for the copied
        // scene.
        createRetryButton(scene);
    }
}

LevelHud::~LevelHud() {
    Tesk::Scene::removeAndDelete(mCollectedGizmo);
    // The group lists the buttons: it goes first.
    Tesk::Scene::removeAndDelete(mRestartGroup);
    Tesk::Scene::removeAndDelete(mRetryButton);
    Tesk::Scene::removeAndDelete(mMenuButton);
}

// --- texts ---

Tesk::UString LevelHud::lookUpString(const std::string& id) {
    Tesk::ResourceManager* manager = resources();
    // A missing text gives its id back, so callers have something to show even without a resource
    // manager.
    if (manager == nullptr || !manager->hasString(id)) {
        TeskLib::logLine("WARNING: LevelModel: no string %s; the id is shown\n", id.c_str());
        return Tesk::UString(id.c_str());
    }
    return manager->getString(id);
}

// The looked-up text serves as the format for the value, and conversions names what it may
// contain. If the two don't match, the text is returned unformatted.
Tesk::UString LevelHud::formatString(const std::string& id, const char* conversions, double value) {
    const Tesk::UString text = lookUpString(id);
    Tesk::UString formatted;
    if (!Tesk::TextFormat::formatDouble(&formatted, text.toUtf8(), conversions, value)) {
        TeskLib::logLine(
            "WARNING: LevelModel: string %s is not a format of the value; shown as it is\n",
            id.c_str());
        return text;
    }
    return formatted;
}

// --- buttons ---

Tesk::ButtonGroup* LevelHud::getRestartGroup(Tesk::Scene* scene) {
    // Only the call that creates the group uses the scene; later calls return the same group
    // whatever scene they pass.
    if (mRestartGroup == nullptr) {
        mRestartGroup = new Tesk::ButtonGroup("restartlevelgroup");
        mRestartGroup->setTransient(true);
        mRestartGroup->setOsxParams(100.0f, 1.1f);
        if (scene != nullptr) {
            scene->addObject(mRestartGroup);
        }
    }
    return mRestartGroup;
}

void LevelHud::createMenuButton(Tesk::Scene* scene) {
    // The restart group lists the button: a second one would leave it pointing at a deleted one.
    if (mMenuButton != nullptr) {
        return;
    }
    Tesk::ButtonGizmo* button = makeButton("menuButton", "IMAGE_GLOBAL_MENU_BUTTON_UP", nullptr,
                                           0.0f, lookUpString("MENU_BUTTON_TEXT"));
    button->setClickMessage("toggle_game_menu");
    // This stores the button and adds it to the scene. It has to come before positionMenuButton,
    // which works on the stored pointer.
    setMenuButton(scene, button);
    positionMenuButton();
    getRestartGroup(scene)->addButton(button);
}

void LevelHud::createRetryButton(Tesk::Scene* scene) {
    if (mRetryButton != nullptr) {
        return;
    }
    Tesk::ButtonGizmo* button =
        makeButton("", "IMAGE_GLOBAL_UI_RETRY_UP_TRANSPARENT", "IMAGE_GLOBAL_UI_RETRY_OVER", 1.0f,
                   lookUpString("RETRY_BUTTON_TEXT"));
    // The entries with 0x40 in the top byte are the ones highlightRetryButton later raises to
    // 0xFF.
    button->setTextColors(0x40FFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x40FFFFFFu, 0xFFFFFFFFu,
                          0xFFFFFFFFu, 0xFFFFFFFFu, 0x40FFFFFFu);
    button->setClickMessage("restartlevel");
    button->setTransient(true);
    // Stored before positioning, since positionRetryButton does nothing while the pointer is null.
    mRetryButton = button;
    positionRetryButton();
    if (scene != nullptr) {
        scene->addObject(button);
    }
    getRestartGroup(scene)->addButton(button);
}

void LevelHud::positionMenuButton() {
    if (mMenuButton == nullptr) {
        return;
    }
    const ScreenSize screen = ScreenSize::current();
    // Fixed distances from the far edges: an 800 by 600 screen without inset gives (760, 581).
    mMenuButton->setPosition(screen.width - 40.0f - screen.inset,
                             screen.height - 19.0f - screen.inset);
}

void LevelHud::positionRetryButton() {
    if (mRetryButton == nullptr) {
        return;
    }
    const ScreenSize screen = ScreenSize::current();
    // Half the button's size is added so that its edges, not its middle, meet the inset. With an
    // inset of 10, a height of 600 and a button of 80 by 60, the position is (50, 560).
    mRetryButton->setPosition(screen.inset + float(mRetryButton->getWidth()) / 2.0f,
                              screen.height - screen.inset -
                                  float(mRetryButton->getHeight()) / 2.0f);
}

void LevelHud::layout(Tesk::Scene* scene) {
    if (mCollectedGizmo != nullptr) {
        mCollectedGizmo->layout();
    }
    positionMenuButton();
    positionRetryButton();
    updateLetterboxRect();
    // The base zoom comes from the game services, so without them or without a camera the zoom
    // stays as it was.
    if (scene != nullptr && scene->getCamera() != nullptr && GameServices::exists()) {
        scene->getCamera()->setBaseZoom(GameServices::instance()->getBaseZoom());
    }
}

void LevelHud::highlightRetryButton() {
    if (mRetryButton != nullptr) {
        mRetryButton->setTextColors(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                    0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    }
}

// Returns true only for the call that really hides the button; with no button, or one already
// hidden, it changes nothing and returns false.
bool LevelHud::hideRetryButton() {
    if (mRetryButton == nullptr || !mRetryButton->isVisible()) {
        return false;
    }
    mRetryButton->setEnabled(false);
    mRetryButton->setVisible(false);
    return true;
}

void LevelHud::hideMenuButton() {
    if (mMenuButton != nullptr) {
        mMenuButton->setVisible(false);
        mMenuButton->setEnabled(false);
    }
}

void LevelHud::setMenuButton(Tesk::Scene* scene, Tesk::ButtonGizmo* button) {
    // Setting the same button again must stop here, or the next step would delete the button that
    // is to be kept.
    if (button == mMenuButton) {
        return;
    }
    Tesk::Scene::removeAndDelete(mMenuButton);
    mMenuButton = button;
    // A button that already belongs to a scene is left there, not added a second time.
    if (button != nullptr && scene != nullptr && button->getScene() == nullptr) {
        scene->addObject(button);
    }
}

// Applies one state to the buttons and their group. The flag is kept as well, and the copy
// constructor carries it over.
void LevelHud::setButtonsEnabled(Tesk::Scene* scene, bool enabled) {
    mButtonsEnabled = enabled;
    if (mRetryButton != nullptr) {
        mRetryButton->setEnabled(enabled);
    }
    if (mMenuButton != nullptr) {
        mMenuButton->setEnabled(enabled);
    }
    if (scene != nullptr) {
        // This button is not held by the class, so it is looked up by id on each call; the cast
        // gives null if it is absent or of another type.
        auto* terminal = dynamic_cast<Tesk::ButtonGizmo*>(scene->find("pterminalbutton"));
        if (terminal != nullptr) {
            terminal->setEnabled(enabled);
        }
    }
    if (mRestartGroup != nullptr) {
        mRestartGroup->setEnabled(enabled);
    }
}

// --- counter ---

void LevelHud::setCollectedGizmo(Tesk::Scene* scene, CollectedGizmo* gizmo) {
    // As with the menu button, the early return keeps the current counter from being deleted and
    // then stored again.
    if (gizmo == mCollectedGizmo) {
        return;
    }
    Tesk::Scene::removeAndDelete(mCollectedGizmo);
    mCollectedGizmo = gizmo;
    if (gizmo != nullptr && scene != nullptr && gizmo->getScene() == nullptr) {
        scene->addObject(gizmo);
    }
}

// --- letterbox ---

void LevelHud::setLetterboxLocked(Tesk::Scene* scene, bool locked) {
    mLetterboxLocked = locked;
    // Both values of locked ask for the bars. Unlocking does not take them away; it only lets a
    // later setLetterboxed call do so.
    setLetterboxed(scene, true, true);
}

void LevelHud::setLetterboxed(Tesk::Scene* scene, bool shown, bool immediately) {
    // A lock refuses hiding but not showing. A request for the state already set ends here too, so
    // it does not cut short a slide in progress, even with immediately set.
    if (shown == mLetterboxShown || (mLetterboxLocked && !shown)) {
        return;
    }
    mLetterboxShown = shown;
    setButtonsEnabled(scene, !shown);
    // Otherwise the factor stays where it is and updateLetterbox moves it towards the new state.
    if (immediately) {
        mLetterboxFactor = shown ? 1.0f : 0.0f;
        updateLetterboxRect();
    }
}

void LevelHud::updateLetterbox(bool force) {
    const float before = mLetterboxFactor;
    if (mLetterboxShown && mLetterboxFactor < 1.0f) {
        // Steps of 0.04 take 25 calls from one end to the other. The clamp stops the factor
        // exactly at 1 or 0, after which the rectangle is no longer recomputed unless force is
        // set.
        mLetterboxFactor = std::min(1.0f, mLetterboxFactor + 0.04f);
    } else if (!mLetterboxShown && mLetterboxFactor > 0.0f) {
        mLetterboxFactor = std::max(0.0f, mLetterboxFactor - 0.04f);
    }
    if (force || mLetterboxFactor != before) {
        updateLetterboxRect();
    }
}

TeskLib::Rect LevelHud::getLetterboxRect() const {
    const int state = GameServices::exists() ? GameServices::instance()->getState() : -1;
    // In these states the whole screen is returned whatever the bars are doing; the stored
    // rectangle is left alone and applies again in the other states.
    if (state == GameState::WORLD || state == GameState::ISLAND_MAP ||
        state == GameState::ISLAND_MAP_UNLOCKING) {
        const ScreenSize screen = ScreenSize::current();
        return TeskLib::Rect(false, 0.0f, 0.0f, screen.width, screen.height);
    }
    return mLetterboxRect;
}

void LevelHud::updateLetterboxRect() {
    const ScreenSize screen = ScreenSize::current();
    // The curve gives the share of the height that both bars cover together, half at each end. A
    // share of 0.2 on a height of 600 covers 120, so the rectangle starts at 60 and is 480 high.
    const float covered = mLetterboxCurve->evaluate(mLetterboxFactor) * screen.height;
    mLetterboxRect =
        TeskLib::Rect(false, 0.0f, covered / 2.0f, screen.width, screen.height - covered);
}

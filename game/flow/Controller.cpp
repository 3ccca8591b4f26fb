/*
 * Passes input events, ticks and messages to the handler that fits the model's state, and adds the
 * behaviour shared by all screens. An event goes to the handlers, then perhaps to the base class,
 * then to the hotkeys; a message goes to the current handler and then through one chain of string
 * comparisons. The model's state is the shared switch: it is read anew for each event, tick or
 * message, so no handler is remembered as the current one. Balls held by a cursor are let go
 * through one helper, both when input comes back and when it is reset.
 */
#include "game/flow/Controller.h"

#include "engine/core/Environment.h"
#include "engine/core/Mouse.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/Messenger.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/core/ControllerBuddy.h"
#include "game/core/InputEvent.h"
#include "game/flow/ControllerHandlers.h"
#include "game/flow/Model.h"
#include "game/flow/ScreenDialogs.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelModel.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"

namespace {

// A missing factory and a missing current profile both give null, so callers have one pointer to
// test.
PlayerProfile* currentProfile() {
    return PlayerProfileFactory::exists() ? PlayerProfileFactory::instance()->getCurrentProfile()
                                          : nullptr;
}

// Silent without an environment, since messages can arrive before it exists.
void log(const char* text, const char* argument) {
    if (Tesk::Environment::exists()) {
        TeskLib::logLine(text, argument);
    }
}

} // namespace

Controller::Controller(Model* model) : NolpController(model) {
    // Made after the base is complete: a handler may keep the controller it is given.
    mLevelHandler = makeLevelHandler(this);
    mIslandHandler = makeIslandHandler(this);
    mWorldHandler = makeWorldHandler(this);
    // Registered last, so a message sent while the handlers are being made cannot reach a
    // controller that still lacks them.
    if (TeskLib::Messenger::exists()) {
        TeskLib::Messenger::instance()->addListener(this);
    }
}

// Takes over the handlers as given and never calls the factory functions; a null one stays null
// for the controller's whole life.
Controller::Controller(Model* model, std::unique_ptr<ControllerBuddy> level,
                       std::unique_ptr<ControllerBuddy> island,
                       std::unique_ptr<ControllerBuddy> world)
    : NolpController(model), mLevelHandler(std::move(level)), mIslandHandler(std::move(island)),
      mWorldHandler(std::move(world)) {
    if (TeskLib::Messenger::exists()) {
        TeskLib::Messenger::instance()->addListener(this);
    }
}

// The handlers go in reverse order of creation; the message listener's destructor takes the
// controller out of the messenger.
Controller::~Controller() {
    mWorldHandler.reset();
    mIslandHandler.reset();
    mLevelHandler.reset();
}

// The pointer stays owned by the controller and fits only the state at the time of the call: ask
// again after anything that may change the state.
ControllerBuddy* Controller::getBuddy() const {
    switch (mModel->getState()) {
    case Model::LEVEL:
        return mLevelHandler.get();
    case Model::ISLAND_MAP:
        return mIslandHandler.get();
    case Model::WORLD:
        return mWorldHandler.get();
    default:
        return nullptr;
    }
}

// --- events ---

bool Controller::handleEvent(InputEvent& event) {
    // Decided once, by the state the event finds: a handler may change the state meanwhile.
    const int state = mModel->getState();
    // Fetched before the level handler runs below, so that the handler which decides is the one
    // for the state the event arrived in.
    ControllerBuddy* buddy = getBuddy();
    if ((state == Model::ISLAND_MAP || state == Model::WORLD) && mLevelHandler) {
        // The level handler sees the map screens' events too; only the map's handler decides.
        mLevelHandler->handleEvent(event);
    }
    // In state LEVEL this is the level handler's only look at the event, as the block above covers
    // just the two map states. With no handler the event counts as unhandled and the base class
    // takes it.
    const bool defaultHandling = buddy == nullptr || buddy->handleEvent(event);
    if (defaultHandling) {
        NolpController::handleEvent(event);
    }
    // Runs whatever the handlers answered, so a handler cannot block a hotkey by claiming the key
    // press.
    if (event.type == InputEvent::KEY_DOWN) {
        onKeyDown(event.character, event.keyCode, event.modifiers);
    }
    return false;
}

// The state is tested after the base class has handled the press, so a change of state made there
// counts.
void Controller::onMouseDown(InputEvent& event) {
    NolpController::onMouseDown(event);
    if (mModel->getState() == Model::INIT) {
        // A click skips the logo and transition cut-scenes of the intro.
        mModel->cancelMoviePlayers();
    }
}

void Controller::onKeyDown(unsigned int character, int keyCode, int modifiers) {
    // Exactly ctrl: with caps lock or num lock on as well, Ctrl+M does nothing.
    if (modifiers == MOD_CTRL && (character == 'M' || character == 'm')) {
        if (Zav::exists()) {
            Zav::instance()->toggleMute();
        }
        return;
    }
    // Only these four bits block the keys below. A lock key's bit is not among them, so Escape
    // still works with caps lock on, unlike Ctrl+M above.
    if ((modifiers & (MOD_ALT | MOD_SHIFT | MOD_CTRL | MOD_META)) != 0) {
        return;
    }
    if (keyCode == KEY_RETURN && mModel->getState() == Model::WORLD) {
        mModel->getDialogs()->confirmNewProfileDialog();
    }
    if (keyCode == KEY_ESCAPE && Zav::exists()) {
        Zav::instance()->onBackKey();
    }
}

// --- the fixed update, input switch and reset ---

void Controller::tick() {
    // The state is read after the base update, so a change made there already picks the new
    // screen's handler. The level handler gets no tick from here.
    NolpController::tick();
    const int state = mModel->getState();
    if (state == Model::WORLD && mWorldHandler) {
        mWorldHandler->tick();
    } else if (state == Model::ISLAND_MAP && mIslandHandler) {
        mIslandHandler->tick();
    }
}

void Controller::disableInput() {
    NolpController::disableInput();
    if (LevelModel* level = mModel->getCurrentLevelModel()) {
        level->disableContinueButton();
    }
}

void Controller::enableInput() {
    // Must be read before the base call, which may change it.
    const bool wasDisabled = isInputDisabled();
    NolpController::enableInput();
    if (LevelModel* level = mModel->getCurrentLevelModel()) {
        level->enableContinueButton();
    }
    // Goes on only when this call really turned input from off to on. Enabling input that was
    // already on, or that is still off after the base call, leaves the held balls alone.
    if (!wasDisabled || isInputDisabled() || !Tesk::Environment::exists()) {
        return;
    }
    // A ball whose button was let go while input was off is dropped now; one still held stays.
    for (int i = 0; i < NUM_MICE; ++i) {
        // A cursor without a mouse is skipped and keeps whatever it holds.
        Tesk::Mouse* mouse = Tesk::Environment::instance()->getMouse(i);
        if (mouse != nullptr && !mouse->isButtonDown(Tesk::Mouse::BUTTON_LEFT)) {
            releaseCursorBall(i, mouse->getPosition());
        }
    }
}

void Controller::resetInput() {
    for (int cursor = 0; cursor < NUM_MICE; ++cursor) {
        // The ball is released first and the strand is looked up afterwards, so the check sees
        // what the release left behind. The position is screen point (0, 0), not the place of the
        // mouse.
        releaseCursorBall(cursor, TeskLib::Vector2(0.0f, 0.0f));
        LevelModel* level = mModel->getCurrentLevelModel();
        if (level != nullptr && level->getHand().getDetachmentStrand(cursor) != nullptr) {
            level->getHand().removeDetachmentStrand(cursor);
        }
    }
    resetFocus(true);
    if (mLevelHandler) {
        mLevelHandler->reset();
    }
}

void Controller::releaseCursorBall(int cursor, const TeskLib::Vector2& screen) {
    LevelModel* level = mModel->getCurrentLevelModel();
    if (level == nullptr) {
        return;
    }
    // Without a scene or a camera the screen point is used unchanged as the world point.
    TeskLib::Vector2 world = screen;
    if (level->getScene() != nullptr && level->getScene()->getCamera() != nullptr) {
        world = level->getScene()->getCamera()->screenToWorld(screen, 0.0f);
    }
    level->releaseBall(cursor, world, false);
}

// --- messages ---

Tesk::ButtonGizmo* Controller::tooltipButton(const std::string& message,
                                             TeskLib::MessageSource* source) {
    // The cast below would turn a null source into null as well; the separate test is there so
    // that the warning tells a missing source from one of the wrong type.
    if (source == nullptr) {
        log("WARNING: %s: the message has no source, ignored\n", message.c_str());
        return nullptr;
    }
    auto* button = dynamic_cast<Tesk::ButtonGizmo*>(source);
    if (button == nullptr) {
        log("WARNING: %s: the source is not a button, ignored\n", message.c_str());
    }
    return button;
}

void Controller::messageReceived(const std::string& message, TeskLib::MessageSource* source,
                                 void* data) {
    // The handler runs first and its result is not asked for, so it cannot stop the handling
    // below. It may change the state, which is why the branches read the model again.
    if (ControllerBuddy* buddy = getBuddy()) {
        buddy->messageReceived(message, source, data);
    }
    if (message == "enablemouse") {
        if (Zav::exists() && Tesk::Environment::exists()) {
            Zav::instance()->setMiceEnabled(true, false);
        }
    } else if (message == "unlockzavcorp") {
        if (PlayerProfile* profile = currentProfile()) {
            profile->setCorporationUnlocked();
        }
    } else if (message == "destroycotm") {
        if (PlayerProfile* profile = currentProfile()) {
            profile->setCotmDestroyed();
        }
    } else if (message == "unlockwhistle") {
        if (PlayerProfile* profile = currentProfile()) {
            profile->setWhistleUnlocked();
        }
    } else if (message == "doconnect") {
        // The online switch is the current profile's flag; without a profile there is no one
        // to connect.
        if (PlayerProfile* profile = currentProfile()) {
            // The flag is set before connecting, and stays set when there is no Zav to connect
            // with.
            profile->setSubmitStatsOnline(true);
            if (Zav::exists()) {
                Zav::instance()->doConnect();
            }
        }
    } else if (message == "showlevelfailedpopup") {
        // The popup's button is given "hidelevelfailedpopup", the message that the next branch
        // answers by closing it.
        mModel->hideIslandUi();
        mModel->getDialogs()->showPopup(LEVEL_FAILED_POPUP, "LEVEL_FAILED_TITLE",
                                        "LEVEL_FAILED_BODY", "OK_BUTTON_TEXT",
                                        "hidelevelfailedpopup", "", "");
    } else if (message == "hidelevelfailedpopup") {
        mModel->getDialogs()->removePopup(LEVEL_FAILED_POPUP);
        // The state may have changed while the popup was open, so the island's controls return
        // only if the island map is still showing.
        if (mModel->getState() == Model::ISLAND_MAP) {
            mModel->showIslandUi();
        }
    } else if (message == "hidesaveproblempopup") {
        mModel->getDialogs()->removePopup(SAVE_PROBLEM_POPUP);
    } else if (message == "showtooltip" || message.compare(0, 11, "hidetooltip") == 0) {
        // Only a button's own enter and leave messages name a tooltip (by the button's id);
        // anything else is refused here, before a tooltip is looked up.
        Tesk::ButtonGizmo* button =
            mModel->getCurrentLevelModel() != nullptr ? tooltipButton(message, source) : nullptr;
        // "showtooltip" must match whole, while the hide test compares 11 characters, so
        // "hidetooltip" followed by anything also gets here. Without a current level the button is
        // null and nothing is logged.
        if (button != nullptr && message == "showtooltip") {
            mModel->getDialogs()->showToolTip(button);
        } else if (button != nullptr) {
            mModel->getDialogs()->hideToolTip(button);
        }
    }
}

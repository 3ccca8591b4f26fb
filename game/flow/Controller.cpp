#include "game/flow/Controller.h"

#include "engine/lib/Messenger.h"
#include "engine/lib/TeskAssert.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"

Controller::Controller(Model* model) : mModel(model), mInputDisabled(0) {
    TeskLib::Messenger::instance()->addListener(this);
}

// The message listener's destructor takes it out of the messenger.
Controller::~Controller() = default;

void Controller::tick() {
    // Events queued while these are handled wait for the next update.
    const size_t count = mEvents.size();
    for (size_t i = 0; i < count && !mEvents.empty(); ++i) {
        const Event event = mEvents.front();
        mEvents.pop_front();
        handleEvent(event);
    }
    mModel->update();
    if (!isInputDisabled()) {
        mModel->tick();
    }
}

void Controller::resetInput() {
    mEvents.clear();
}

void Controller::frameUpdate(float) {
}

void Controller::disableInput() {
    ++mInputDisabled;
}

void Controller::enableInput() {
    TESK_ASSERT(mInputDisabled > 0);
    if (mInputDisabled > 0) {
        --mInputDisabled;
    }
}

void Controller::handleEvent(const Event& event) {
    if (event.type == MOUSE_DOWN && mModel->getState() == Model::INIT) {
        // A click skips the cut-scenes that play before the first screen.
        mModel->cancelMoviePlayers();
    }
    if (event.type == KEY_DOWN) {
        onKeyDown(event.character, event.keyCode, event.modifiers);
    }
}

void Controller::onKeyDown(unsigned int character, int keyCode, int modifiers) {
    if (modifiers == MOD_CTRL && (character == 'M' || character == 'm')) {
        Zav::instance()->toggleMute();
        return;
    }
    if ((modifiers & (MOD_ALT | MOD_SHIFT | MOD_CTRL | MOD_META)) != 0) {
        return;
    }
    if (keyCode == KEY_ESCAPE) {
        Zav::instance()->onBackKey();
    }
}

void Controller::keyUp(unsigned int character, int keyCode, int modifiers) {
    mEvents.push_back({KEY_UP, nullptr, 255, character, keyCode, modifiers});
}

void Controller::keyDown(unsigned int character, int keyCode, int modifiers) {
    mEvents.push_back({KEY_DOWN, nullptr, 255, character, keyCode, modifiers});
}

void Controller::mouseMove(Tesk::Mouse* mouse) {
    mEvents.push_back({MOUSE_MOVE, mouse, 255, 0, -1, 0});
}

void Controller::mouseButtonDown(Tesk::Mouse* mouse, int button, int) {
    mEvents.push_back({MOUSE_DOWN, mouse, button, 0, -1, 0});
}

void Controller::mouseButtonUp(Tesk::Mouse* mouse, int button) {
    mEvents.push_back({MOUSE_UP, mouse, button, 0, -1, 0});
}

void Controller::mouseWheel(Tesk::Mouse* mouse, int) {
    mEvents.push_back({WHEEL, mouse, 255, 0, -1, 0});
}

void Controller::mouseEnter(Tesk::Mouse* mouse) {
    mEvents.push_back({MOUSE_ENTER, mouse, 255, 0, -1, 0});
}

void Controller::mouseLeave(Tesk::Mouse* mouse) {
    mEvents.push_back({MOUSE_LEAVE, mouse, 255, 0, -1, 0});
}

void Controller::handleMessage(const std::string&, TeskLib::MessageSource*, void*) {
}

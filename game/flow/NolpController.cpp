/*
 * Queues what the mice and keyboard report and acts on it later, when tick drains the queue ahead
 * of the model's update. A drained mouse event reaches one of the on... handlers, which ask the
 * model what lies under the mouse and pass the result through setFocus, so that enters and leaves
 * stay paired with the slots in mHover. Those slots are shared with outside callers, which can
 * clear them at any point, even from inside an object's own handler. frameUpdate runs apart from
 * the queue: it reads the controlling mouse directly and either pans the level's view or stops it.
 */
#include "game/flow/NolpController.h"

#include "engine/core/Environment.h"
#include "engine/core/Mouse.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/core/InputEvent.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SignPost.h"
#include "game/levels/TimeBug.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"

NolpController::NolpController(Model* model) : mModel(model) {
}

NolpController::~NolpController() = default;

void NolpController::assertOwnThread() const {
    TESK_ASSERT(std::this_thread::get_id() == mThread);
}

// --- the queue ---

void NolpController::queue(InputEvent* event) {
    assertOwnThread();
    // The queue's unique_ptr takes ownership here, so callers pass a newly made event and do not
    // delete it.
    mEvents.emplace_back(event);
}

void NolpController::keyUp(unsigned int character, int keyCode, int modifiers) {
    queue(new InputEvent(InputEvent::KEY_UP, character, keyCode, modifiers));
}

void NolpController::keyDown(unsigned int character, int keyCode, int modifiers) {
    queue(new InputEvent(InputEvent::KEY_DOWN, character, keyCode, modifiers));
}

void NolpController::mouseMove(Tesk::Mouse* mouse) {
    queue(new InputEvent(InputEvent::MOUSE_MOVE, mouse, mouse->getPosition()));
}

void NolpController::mouseButtonDown(Tesk::Mouse* mouse, int button, int clickCount) {
    if (!mouse->isInWindow()) {
        return;
    }
    queue(new InputEvent(InputEvent::MOUSE_DOWN, mouse, mouse->getPosition(), button, clickCount));
}

void NolpController::mouseButtonUp(Tesk::Mouse* mouse, int button) {
    queue(new InputEvent(InputEvent::MOUSE_UP, mouse, mouse->getPosition(), button, 0));
}

void NolpController::mouseWheel(Tesk::Mouse* mouse, int delta) {
    if (!mouse->isInWindow()) {
        return;
    }
    queue(new InputEvent(InputEvent::WHEEL, mouse, delta));
}

void NolpController::mouseEnter(Tesk::Mouse* mouse) {
    queue(new InputEvent(InputEvent::MOUSE_ENTER, mouse));
}

void NolpController::mouseLeave(Tesk::Mouse* mouse) {
    queue(new InputEvent(InputEvent::MOUSE_LEAVE, mouse));
}

bool NolpController::dispatchNextEvent() {
    assertOwnThread();
    if (mEvents.empty()) {
        return false;
    }
    // The event stays at the front while it is handled: a handler may queue more behind it.
    InputEvent& event = *mEvents.front();
    // Appending to a deque leaves references to its elements valid, so this one survives handlers
    // that queue more. A handler must not call dispatchNextEvent itself: the same event is still
    // at the front and would be handled again.
    handleEvent(event);
    mEvents.pop_front();
    return true;
}

// --- the fixed update ---

void NolpController::tick() {
    // A handler that queued a new event every time it ran would keep this loop from ending.
    while (dispatchNextEvent()) {
    }
    mModel->update();
    // Disabled input holds back only Model::tick: events are still drained and the model still
    // updated. The test comes after both, so a disableInput made by a handler or by the update
    // already counts in this same tick.
    if (!isInputDisabled()) {
        mModel->tick();
    }
}

void NolpController::frameUpdate(float value) {
    LevelModel* level = mModel->getCurrentLevelModel();
    if (level == nullptr || mModel->getState() == Model::ISLAND_MAP_UNLOCKING) {
        return;
    }
    if (Zav::exists() && Zav::instance()->isTolvLevel() && PlayerProfileFactory::exists()) {
        const PlayerProfile* profile = PlayerProfileFactory::instance()->getCurrentProfile();
        // Only a profile that is present and counts zero balls stops the panning; with no current
        // profile the code goes on.
        if (profile != nullptr && profile->getTowerBallCount() == 0) {
            return;
        }
    }
    if (isPointerOnControl(level)) {
        // The view holds still at once, not after easing out: what the pointer rests on (a
        // level's button on the island map, a corner button, a dialog) stays under it.
        if (Tesk::Scene* scene = level->getScene()) {
            if (Tesk::Camera* camera = scene->getCamera()) {
                camera->setDestination(TeskLib::Vector2(0.0f, 0.0f));
                camera->getTarget() = TeskLib::Vector2(0.0f, 0.0f);
            }
        }
        return;
    }
    level->updateEdgePanning(value);
}

bool NolpController::isPointerOnControl(const LevelModel* level) const {
    const int c = mModel->getControllingMouse();
    // The range test comes first so that getHeldBall and getMouse are asked only for 0 to 3. A
    // negative or too large controlling index means no pointer to hold the view for.
    if (c < 0 || c >= NUM_MICE || !Tesk::Environment::exists() ||
        level->getHeldBall(c) != nullptr) {
        return false; // a ball carried into the band pans the view, whatever lies under it
    }
    Tesk::Mouse* mouse = Tesk::Environment::instance()->getMouse(c);
    if (mouse == nullptr || !mouse->isActive() || !mouse->isInWindow()) {
        return false;
    }
    // The model is asked afresh instead of reading mHover, which changes with handled events: a
    // panning view can bring a control under a mouse that has not moved and so has queued nothing.
    Tesk::SceneObject* object = mModel->objectAt(mouse->getPosition());
    if (object == nullptr) {
        return false;
    }
    // What a click works: buttons, the dialogs and popups drawn over everything, a time bug, a
    // sign post. Other objects with a shape (a fire, a cloud) are scenery the view may pass.
    return dynamic_cast<Tesk::ButtonGizmo*>(object) != nullptr || object->isTopLayer() ||
           object->isSecondTopLayer() || dynamic_cast<TimeBug*>(object) != nullptr ||
           dynamic_cast<SignPost*>(object) != nullptr;
}

void NolpController::disableInput() {
    assertOwnThread();
    ++mInputDisabled;
}

void NolpController::enableInput() {
    assertOwnThread();
    // Calls nest: after two disables and one enable the count is 1 and input stays off. One enable
    // too many leaves -1, and the next disable then only reaches 0, which still counts as enabled.
    --mInputDisabled;
}

// --- default handling ---

bool NolpController::handleEvent(InputEvent& event) {
    switch (event.type) {
    case InputEvent::MOUSE_MOVE:
        onMouseMove(event);
        break;
    case InputEvent::MOUSE_DOWN:
        onMouseDown(event);
        break;
    case InputEvent::MOUSE_UP:
        onMouseUp(event);
        break;
    case InputEvent::MOUSE_ENTER:
        onMouseEnter(event);
        break;
    case InputEvent::MOUSE_LEAVE:
        onMouseLeave(event);
        break;
    // Key and wheel events end here without effect; they are queued all the same, so an override
    // of handleEvent can act on them in order with the mouse events.
    default:
        break;
    }
    return false;
}

int NolpController::slotOf(const Tesk::Mouse* mouse) {
    if (mouse == nullptr) {
        return -1;
    }
    const int index = mouse->getIndex();
    return index >= 0 && index < NUM_MICE ? index : -1;
}

TeskLib::Vector2 NolpController::worldPosition(Tesk::SceneObject* object,
                                               const TeskLib::Vector2& screen) {
    Tesk::Scene* scene = object->getScene();
    if (scene == nullptr || scene->getCamera() == nullptr) {
        return screen;
    }
    return scene->getCamera()->screenToWorld(screen, 0.0f);
}

void NolpController::onMouseMove(InputEvent& event) {
    const int slot = slotOf(event.mouse);
    if (slot < 0) {
        return;
    }
    const TeskLib::Vector2 position = event.mouse->getPosition();
    Tesk::SceneObject* object = mModel->objectAt(position);
    // Only an object that already has the focus hears a move. If three moves are queued and the
    // mouse now rests on a new object, the first sends the enter and the other two arrive as moves
    // at the same point. Empty ground goes on to setFocus as null, which sends the old object its
    // leave.
    if (object != nullptr && object == mHover[slot]) {
        object->mouseMove(event.mouse, worldPosition(object, position));
        return;
    }
    setFocus(event.mouse, object);
}

Tesk::SceneObject* NolpController::focusForButton(InputEvent& event, TeskLib::Vector2* world) {
    const int slot = slotOf(event.mouse);
    if (slot < 0) {
        return nullptr;
    }
    const TeskLib::Vector2 position = event.mouse->getPosition();
    setFocus(event.mouse, mModel->objectAt(position));
    // Read back from the slot, not from the objectAt result: a leave or enter handler run by
    // setFocus may have had the object forgotten, and the button event must then reach nobody.
    // When null is returned, world is left as it was, so callers use it only with an object.
    Tesk::SceneObject* object = mHover[slot];
    if (object != nullptr) {
        *world = worldPosition(object, position);
    }
    return object;
}

void NolpController::onMouseDown(InputEvent& event) {
    TeskLib::Vector2 world;
    if (Tesk::SceneObject* object = focusForButton(event, &world)) {
        object->mouseDown(event.mouse, world, event.button);
    }
}

void NolpController::onMouseUp(InputEvent& event) {
    TeskLib::Vector2 world;
    if (Tesk::SceneObject* object = focusForButton(event, &world)) {
        object->mouseUp(event.mouse, world, event.button);
    }
}

void NolpController::onMouseEnter(InputEvent& event) {
    const int slot = slotOf(event.mouse);
    if (slot >= 0) {
        // Dropped without a leave. With the slot empty, the next move or button event sends an
        // enter even if the mouse comes back to the same object.
        mHover[slot] = nullptr;
    }
}

void NolpController::onMouseLeave(InputEvent& event) {
    clearFocus(event.mouse);
}

// --- hover objects ---

void NolpController::clearFocus(Tesk::Mouse* mouse) {
    assertOwnThread();
    const int slot = slotOf(mouse);
    if (slot < 0 || mHover[slot] == nullptr) {
        return;
    }
    // Forgotten first: a leave handler that reaches back into the controller sees no focus.
    Tesk::SceneObject* old = mHover[slot];
    mHover[slot] = nullptr;
    old->mouseLeave(mouse);
}

void NolpController::resetFocus(bool sendLeave) {
    assertOwnThread();
    for (int i = 0; i < NUM_MICE; ++i) {
        Tesk::SceneObject* old = mHover[i];
        // Each slot is emptied just before its own leave goes out, so while the object of mouse 0
        // hears its leave, slots 1 to 3 can still hold theirs.
        mHover[i] = nullptr;
        if (!sendLeave || old == nullptr || !Tesk::Environment::exists()) {
            continue;
        }
        if (Tesk::Mouse* mouse = Tesk::Environment::instance()->getMouse(i)) {
            old->mouseLeave(mouse);
        }
    }
}

void NolpController::forgetObject(Tesk::SceneObject* object) {
    assertOwnThread();
    // Taken by reference so that the assignment writes to the array. The loop does not stop at the
    // first match, because several mice can hover over one object.
    for (Tesk::SceneObject*& hover : mHover) {
        if (hover == object) {
            hover = nullptr;
        }
    }
}

void NolpController::setFocus(Tesk::Mouse* mouse, Tesk::SceneObject* object) {
    assertOwnThread();
    const int slot = slotOf(mouse);
    // This also covers null to null, so a mouse moving over empty ground causes no calls.
    if (slot < 0 || mHover[slot] == object) {
        return;
    }
    Tesk::SceneObject* old = mHover[slot];
    // The slot changes before either handler runs, so a getHoverObject call made from the leave or
    // the enter handler already answers the new object.
    mHover[slot] = object;
    if (old != nullptr) {
        old->mouseLeave(mouse);
    }
    if (object != nullptr) {
        object->mouseEnter(mouse);
    }
}

Tesk::SceneObject* NolpController::getHoverObject(int mouseIndex) const {
    return mouseIndex >= 0 && mouseIndex < NUM_MICE ? mHover[mouseIndex] : nullptr;
}

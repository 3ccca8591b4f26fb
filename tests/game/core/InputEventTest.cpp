// Queued input events reach the screen handlers through ControllerBuddy::handleEvent: each
// type calls its operation with the fields its constructor set (a swapped button and click
// count, or character and key code, shows here), the inherited operations answer true, and an
// unknown type calls nothing and answers false.
#include "game/core/InputEvent.h"
#include "game/core/ControllerBuddy.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The recorder only compares this address, so no real mouse needs to stand behind it. It is
// non-null so that add() can tell mouse events from key events.
Tesk::Mouse* const kMouse = reinterpret_cast<Tesk::Mouse*>(uintptr_t(0x40));

// Turns each handler call into one line of text, so a case can check the operation, its arguments
// and their order with a single comparison. Move, down, up and the keys answer false, while wheel,
// enter and leave pass on the base class's answer. An answer that handleEvent dropped or replaced
// would therefore show.
class Recorder : public ControllerBuddy {
public:
    void tick() override {}
    bool onMouseMove(Tesk::Mouse* m, TeskLib::Vector2& p) override {
        return add("move", m, {int(p.x), int(p.y)}, false);
    }
    bool onMouseDown(Tesk::Mouse* m, TeskLib::Vector2& p, int b, int c) override {
        return add("down", m, {int(p.x), int(p.y), b, c}, false);
    }
    bool onMouseUp(Tesk::Mouse* m, TeskLib::Vector2& p, int b, int c) override {
        return add("up", m, {int(p.x), int(p.y), b, c}, false);
    }
    bool onKeyDown(unsigned int ch, int k) override {
        return add("keydown", nullptr, {int(ch), k}, false);
    }
    bool onKeyUp(unsigned int ch, int k) override {
        return add("keyup", nullptr, {int(ch), k}, false);
    }
    bool onMouseWheel(Tesk::Mouse* m, int delta) override {
        return add("wheel", m, {delta}, ControllerBuddy::onMouseWheel(m, delta));
    }
    bool onMouseEnter(Tesk::Mouse* m) override {
        return add("enter", m, {}, ControllerBuddy::onMouseEnter(m));
    }
    bool onMouseLeave(Tesk::Mouse* m) override {
        return add("leave", m, {}, ControllerBuddy::onMouseLeave(m));
    }
    std::vector<std::string> calls;

private:
    // Builds the recorded line: the call's name, then which mouse it got, then each number after a
    // space. A press at (7, 8) with button 0 and count 2 becomes "down mouse 7 8 0 2". A null
    // mouse adds no word, so a key line reads "keyup 97 -1".
    bool add(std::string call, Tesk::Mouse* mouse, std::vector<int> args, bool answer) {
        if (mouse != nullptr) {
            call += mouse == kMouse ? " mouse" : " other mouse";
        }
        for (int a : args) {
            call += " " + std::to_string(a);
        }
        calls.push_back(call);
        return answer;
    }
};

TEST(ControllerBuddy, DispatchesEachEventWithItsFieldsAndAnUnknownTypeToNothing) {
    Recorder buddy;
    const TeskLib::Vector2 p(7.0f, 8.0f);
    struct Case {
        InputEvent event;
        bool result;
        const char* call;
    };
    // Neighbouring fields get different values, so an exchange changes the line. The last argument
    // of the key events, 4, is not expected in it. A null call means that no handler may run.
    Case cases[] = {
        {InputEvent(InputEvent::MOUSE_MOVE, kMouse, p), false, "move mouse 7 8"},
        {InputEvent(InputEvent::MOUSE_DOWN, kMouse, p, 0, 2), false, "down mouse 7 8 0 2"},
        {InputEvent(InputEvent::MOUSE_UP, kMouse, p, 1, 0), false, "up mouse 7 8 1 0"},
        {InputEvent(InputEvent::MOUSE_ENTER, kMouse), true, "enter mouse"},
        {InputEvent(InputEvent::MOUSE_LEAVE, kMouse), true, "leave mouse"},
        {InputEvent(InputEvent::WHEEL, kMouse, -3), true, "wheel mouse -3"},
        {InputEvent(InputEvent::KEY_UP, 97u, -1, 4), false, "keyup 97 -1"},
        {InputEvent(InputEvent::KEY_DOWN, 0u, -250, 4), false, "keydown 0 -250"},
        {InputEvent(8, kMouse), false, nullptr},
        {InputEvent(-1, kMouse), false, nullptr},
    };
    for (Case& c : cases) {
        buddy.calls.clear();
        EXPECT_EQ(buddy.handleEvent(c.event), c.result) << "type " << c.event.type;
        // Comparing the whole list also catches an event that calls a second handler.
        EXPECT_EQ(buddy.calls,
                  c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{})
            << "type " << c.event.type;
    }
}

} // namespace

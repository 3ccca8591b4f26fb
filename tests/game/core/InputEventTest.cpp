// Queued input events: each constructor sets the fields it names and leaves the rest at their
// defaults; the screen handler base dispatches by type and passes no modifiers.
#include "game/core/InputEvent.h"
#include "game/core/ControllerBuddy.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

Tesk::Mouse* const kMouse = reinterpret_cast<Tesk::Mouse*>(uintptr_t(0x40));

struct Fields {
    int type;
    float x, y;
    int clickCount;
    Tesk::Mouse* mouse;
    int button;
    unsigned int character;
    int keyCode;
    int modifiers;
    int wheelDelta;
};

Fields fieldsOf(const InputEvent& e) {
    return {e.type,   e.position.x, e.position.y, e.clickCount, e.mouse,
            e.button, e.character,  e.keyCode,    e.modifiers,  e.wheelDelta};
}

void expectFields(const InputEvent& e, const Fields& f, const char* which) {
    const Fields got = fieldsOf(e);
    EXPECT_EQ(got.type, f.type) << which;
    EXPECT_EQ(got.x, f.x) << which;
    EXPECT_EQ(got.y, f.y) << which;
    EXPECT_EQ(got.clickCount, f.clickCount) << which;
    EXPECT_EQ(got.mouse, f.mouse) << which;
    EXPECT_EQ(got.button, f.button) << which;
    EXPECT_EQ(got.character, f.character) << which;
    EXPECT_EQ(got.keyCode, f.keyCode) << which;
    EXPECT_EQ(got.modifiers, f.modifiers) << which;
    EXPECT_EQ(got.wheelDelta, f.wheelDelta) << which;
}

TEST(InputEvent, EachConstructorSetsItsFieldsAndLeavesTheDefaults) {
    const TeskLib::Vector2 p(3.0f, 4.0f);
    expectFields(InputEvent(InputEvent::MOUSE_ENTER, kMouse),
                 {3, 0, 0, -1, kMouse, 255, 0, -1, 0, 0}, "type, mouse");
    expectFields(InputEvent(InputEvent::MOUSE_MOVE, kMouse, p),
                 {0, 3, 4, -1, kMouse, 255, 0, -1, 0, 0}, "type, mouse, position");
    expectFields(InputEvent(InputEvent::MOUSE_DOWN, kMouse, p, 2, 3),
                 {1, 3, 4, 3, kMouse, 2, 0, -1, 0, 0}, "with button and clicks");
    expectFields(InputEvent(InputEvent::KEY_DOWN, 0x263Au, -250, 36),
                 {7, 0, 0, -1, nullptr, 255, 0x263Au, -250, 36, 0}, "key");
    expectFields(InputEvent(InputEvent::WHEEL, kMouse, -1),
                 {5, 0, 0, -1, kMouse, 255, 0, -1, 0, -1}, "wheel");
}

class Recorder : public ControllerBuddy {
public:
    void tick() override {}
    bool onMouseMove(Tesk::Mouse*, TeskLib::Vector2& p) override {
        return add("move " + std::to_string(int(p.x)));
    }
    bool onMouseDown(Tesk::Mouse*, TeskLib::Vector2&, int b, int c) override {
        return add("down " + std::to_string(b) + " " + std::to_string(c));
    }
    bool onMouseUp(Tesk::Mouse*, TeskLib::Vector2&, int b, int c) override {
        return add("up " + std::to_string(b) + " " + std::to_string(c));
    }
    bool onKeyDown(unsigned int ch, int k) override {
        return add("keydown " + std::to_string(ch) + " " + std::to_string(k));
    }
    bool onKeyUp(unsigned int ch, int k) override {
        return add("keyup " + std::to_string(ch) + " " + std::to_string(k));
    }
    std::vector<std::string> calls;

private:
    bool add(const std::string& call) {
        calls.push_back(call);
        return false;
    }
};

TEST(ControllerBuddy, DispatchesByTypeInheritedOnesAnswerTrueAndAnUnknownTypeFalse) {
    Recorder buddy;
    const TeskLib::Vector2 p(7.0f, 8.0f);
    struct Case {
        InputEvent event;
        bool result;
        const char* call;
    };
    Case cases[] = {
        {InputEvent(0, kMouse, p), false, "move 7"},
        {InputEvent(1, kMouse, p, 0, 2), false, "down 0 2"},
        {InputEvent(2, kMouse, p, 1, 0), false, "up 1 0"},
        {InputEvent(3, kMouse), true, nullptr},
        {InputEvent(4, kMouse), true, nullptr},
        {InputEvent(5, kMouse, 1), true, nullptr},
        {InputEvent(6, 97u, -1, 4), false, "keyup 97 -1"},
        {InputEvent(7, 0u, -250, 4), false, "keydown 0 -250"},
        {InputEvent(8, kMouse), false, nullptr},
        {InputEvent(-1, kMouse), false, nullptr},
    };
    for (Case& c : cases) {
        buddy.calls.clear();
        EXPECT_EQ(buddy.handleEvent(c.event), c.result) << "type " << c.event.type;
        EXPECT_EQ(buddy.calls,
                  c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{})
            << "type " << c.event.type;
    }
}

} // namespace

#pragma once
// Fakes for the input front end's and the game controller's tests: scene objects that log
// what the mice do to them, a game model whose objects under the mice are rectangles, screen
// handlers with set answers, and a level that logs what the controller asks of it.
#include "engine/core/Mouse.h"
#include "engine/scene/SceneObject.h"
#include "game/core/ControllerBuddy.h"
#include "game/core/InputEvent.h"
#include "game/flow/Model.h"
#include "game/levels/LevelModel.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace inputkit {

inline std::string point(const TeskLib::Vector2& p) {
    std::ostringstream out;
    out << "(" << p.x << "," << p.y << ")";
    return out.str();
}

// Logs "<id> <what> m<mouse>[ at (x,y)][ b<button>]".
class LoggingObject : public Tesk::SceneObject {
public:
    LoggingObject(const std::string& id, std::vector<std::string>* log)
        : Tesk::SceneObject(id, 0.0f), mLog(log) {}
    void mouseEnter(Tesk::Mouse* m) override { add("enter", m); }
    void mouseLeave(Tesk::Mouse* m) override { add("leave", m); }
    void mouseMove(Tesk::Mouse* m, const TeskLib::Vector2& p) override {
        add("move", m, " at " + point(p));
    }
    void mouseDown(Tesk::Mouse* m, const TeskLib::Vector2& p, int button) override {
        add("down", m, " at " + point(p) + " b" + std::to_string(button));
    }
    void mouseUp(Tesk::Mouse* m, const TeskLib::Vector2& p, int button) override {
        add("up", m, " at " + point(p) + " b" + std::to_string(button));
    }

private:
    void add(const char* what, Tesk::Mouse* m, const std::string& rest = "") {
        mLog->push_back(getId() + " " + what + " m" + std::to_string(m->getIndex()) + rest);
    }
    std::vector<std::string>* mLog;
};

// objectAt answers the first rectangle holding the point; update and tick are counted.
class TestModel : public Model {
public:
    struct Region {
        float left, top, right, bottom;
        Tesk::SceneObject* object;
    };
    void addRegion(float left, float top, float right, float bottom, Tesk::SceneObject* object) {
        mRegions.push_back({left, top, right, bottom, object});
    }
    void clearRegions() { mRegions.clear(); }
    Tesk::SceneObject* objectAt(const TeskLib::Vector2& p) const override {
        for (const Region& r : mRegions) {
            if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
                return r.object;
            }
        }
        return nullptr;
    }
    void update() override {
        ++updates;
        Model::update();
    }
    bool tick() override {
        ++ticks;
        return Model::tick();
    }
    int updates = 0;
    int ticks = 0;

private:
    std::vector<Region> mRegions;
};

// A screen handler that logs each call as "<name> <operation>" and gives a set answer.
class FakeBuddy : public ControllerBuddy {
public:
    FakeBuddy(const std::string& name, std::vector<std::string>* log, bool answer)
        : mName(name), mLog(log), mAnswer(answer) {}
    void setAnswer(bool answer) { mAnswer = answer; }
    void messageReceived(const std::string& message, TeskLib::MessageSource*, void*) override {
        add("message " + message);
    }
    void tick() override { add("tick"); }
    void reset() override { add("reset"); }
    bool onMouseMove(Tesk::Mouse*, TeskLib::Vector2&) override { return add("move"); }
    bool onMouseDown(Tesk::Mouse*, TeskLib::Vector2&, int, int) override { return add("down"); }
    bool onMouseUp(Tesk::Mouse*, TeskLib::Vector2&, int, int) override { return add("up"); }
    bool onKeyDown(unsigned int, int) override { return add("keydown"); }
    bool onKeyUp(unsigned int, int) override { return add("keyup"); }
    bool onMouseWheel(Tesk::Mouse*, int) override { return add("wheel"); }

private:
    bool add(const std::string& what) {
        mLog->push_back(mName + " " + what);
        return mAnswer;
    }
    std::string mName;
    std::vector<std::string>* mLog;
    bool mAnswer;
};

// A level without a scene that logs what the controller asks of it.
class LoggingLevel : public LevelModel {
public:
    explicit LoggingLevel(std::vector<std::string>* log) : mLog(log) {}
    std::string getLevelName() const override { return "TestLevel"; }
    void disableContinueButton() override { mLog->push_back("level disable continue"); }
    void enableContinueButton() override { mLog->push_back("level enable continue"); }
    void releaseBall(int cursor, const TeskLib::Vector2& p, bool attach) override {
        mLog->push_back("level release " + std::to_string(cursor) + " at " + point(p) +
                        (attach ? " attach" : ""));
    }
    void updateEdgePanning(float step) override {
        mLog->push_back("level pan " + std::to_string(step));
    }
    void tick() override {}

private:
    std::vector<std::string>* mLog;
};

} // namespace inputkit

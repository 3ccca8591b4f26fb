#pragma once
// A level for tests of the layers below the levels: it answers from plain fields (scenes, exit,
// pipe, name, music, counts, text colour) and does nothing for the rest (no balls, no text effects,
// no buttons).
#include "game/core/LevelServices.h"

#include <string>
#include <vector>

class FakeLevelServices : public LevelServices {
    static NolpBall* slot(NolpBall* const (&balls)[4], int cursor) {
        return cursor >= 0 && cursor < 4 ? balls[cursor] : nullptr;
    }

public:
    Tesk::Scene* getScene() const override { return scene; }
    Tesk::Scene* getTankScene() const override { return tankScene; }
    LevelExit* getExit() const override { return exit; }
    Pipe* getPipe() const override { return pipe; }
    NolpBall* getHeldBall(int cursor) const override { return slot(heldBalls, cursor); }
    NolpBall* getHoveredBall(int cursor) const override { return slot(hoveredBalls, cursor); }
    bool getStrandGeometry() const override { return false; }
    float getBallSpeedFactor() const override { return 1.0f; }
    std::string getLevelName() const override { return levelName; }
    std::string getMusicId() const override { return music; }
    Tesk::Sound* getLoopSound() const override { return loop; }
    int findClosestBalls(const TeskLib::Vector2&, NolpBall**, int, bool, bool, float,
                         const NolpBall*) override {
        return 0;
    }
    void addBall(NolpBall*) override {}
    void addTextEffect(const std::string&, const Tesk::UString&, const std::string&, float, float,
                       float, float) override {}
    void setButtonsEnabled(bool) override {}
    int getBallsCollected() const override { return ballsCollected; }
    int getBallsRequired() const override { return ballsRequired; }
    uint32_t getTextColor() const override { return textColor; }
    bool isLevelEnding() const override { return ending; }
    // The held ball of the cursor is forgotten; the cursor is recorded.
    void releaseBall(int cursor, const TeskLib::Vector2&, bool) override {
        released.push_back(cursor);
        if (cursor >= 0 && cursor < 4) {
            heldBalls[cursor] = nullptr;
        }
    }

    Tesk::Scene* scene = nullptr;
    // Per cursor 0 to 3; only compared with null by the code under test.
    NolpBall* heldBalls[4] = {};
    NolpBall* hoveredBalls[4] = {};
    Tesk::Scene* tankScene = nullptr;
    LevelExit* exit = nullptr;
    Pipe* pipe = nullptr;
    std::string levelName = "Test";
    bool ending = false;
    std::vector<int> released;
    std::string music;
    Tesk::Sound* loop = nullptr;
    int ballsCollected = 0;
    int ballsRequired = 0;
    uint32_t textColor = 0xFFFFFFFFu;
};

#pragma once
// A level for tests of the layers below the levels: it answers from plain fields (scenes, exit,
// pipe, name, music, counts, text colour) and does nothing for the rest (no balls, no text effects,
// no buttons).
#include "game/core/LevelServices.h"

#include <string>

class FakeLevelServices : public LevelServices {
public:
    Tesk::Scene* getScene() const override { return scene; }
    Tesk::Scene* getTankScene() const override { return tankScene; }
    LevelExit* getExit() const override { return exit; }
    Pipe* getPipe() const override { return pipe; }
    NolpBall* getHeldBall(int) const override { return nullptr; }
    NolpBall* getHoveredBall(int) const override { return nullptr; }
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

    Tesk::Scene* scene = nullptr;
    Tesk::Scene* tankScene = nullptr;
    LevelExit* exit = nullptr;
    Pipe* pipe = nullptr;
    std::string levelName = "Test";
    bool ending = false;
    std::string music;
    Tesk::Sound* loop = nullptr;
    int ballsCollected = 0;
    int ballsRequired = 0;
    uint32_t textColor = 0xFFFFFFFFu;
};

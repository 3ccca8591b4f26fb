#pragma once
// CloudGizmo: another player's tower (or the player's own) on the tower screen, a small cloud
// in the sky at the tower's height with the player's name, a flag, the height and the ball
// counts. It swims in from beside the view, keeps near the camera, grows while a cursor hovers
// over it, follows the mouse that presses it, and once let go swims away and ends off screen.
//
// Rules of use:
// - Made with new and handed to the level's scene, which owns it; the scene must have a camera
//   when the cloud is added and ticked. The font "FONT_SIGNPOST" and the strings
//   "CLOUD_HEIGHT" and "CLOUD_BALLS_USED" must exist.
// - Every text comes from the statistics service: each is cut to MAX_TEXT_CHARS characters,
//   the country code is used only when it is two ASCII letters (else the unknown flag), and a
//   height that is no finite number in 0..MAX_HEIGHT_METRES reads as no height (the cloud
//   stays where it was put, aiming at 0).
// - getPressedCursor is how the owner sends a cloud away: a cloud a mouse presses stays.
// Main thread only.
#include "engine/core/UString.h"
#include "engine/lib/Vector2.h"
#include "engine/scene/SceneObject.h"

#include <string>

namespace Tesk {
class Image;
class LabelGizmo;
class Mouse;
} // namespace Tesk

class CloudGizmo : public Tesk::SceneObject {
public:
    static constexpr float DEPTH = -50.0f;
    static constexpr float HOVER_DEPTH = -49.0f;
    static constexpr float HIT_WIDTH = 200.0f;
    static constexpr float HIT_HEIGHT = 50.0f;
    static constexpr int MAX_TEXT_CHARS = 64;
    // Beyond this a reported height is nonsense (and a float world position far off).
    static constexpr double MAX_HEIGHT_METRES = 100000.0;
    static constexpr const char* LOCAL_ID = "local_player_cloud";
    static constexpr const char* ID_PREFIX = "zavcorp_cloud_";

    CloudGizmo(const std::string& id, const std::string& playerId, const Tesk::UString& name,
               const Tesk::UString& height, const Tesk::UString& bestHeight,
               const Tesk::UString& ballCount, const Tesk::UString& ballsInTower,
               const Tesk::UString& time, const std::string& countryCode);
    ~CloudGizmo() override;
    CloudGizmo& operator=(const CloudGizmo&) = delete;

    CloudGizmo* clone(TeskLib::CloneMap* map) override;
    bool tick() override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;
    void handleAdd(Tesk::Scene* scene) override;
    bool contains(const TeskLib::Vector2& point) override;
    void mouseEnter(Tesk::Mouse* mouse) override;
    void mouseLeave(Tesk::Mouse* mouse) override;
    void mouseDown(Tesk::Mouse* mouse, const TeskLib::Vector2& point, int button) override;
    void mouseUp(Tesk::Mouse* mouse, const TeskLib::Vector2& point, int button) override;

    // A new height text (also the best height and the target) when it differs; the other texts
    // always; then the labels.
    void setTexts(const Tesk::UString& height, const Tesk::UString& ballCount,
                  const Tesk::UString& ballsInTower, const Tesk::UString& time);
    // The mouse pressing the cloud, or -1; with none, the cloud is let go.
    int getPressedCursor();

    // The height text's number of metres; false (0) for no number, a non-finite one or one
    // outside 0..MAX_HEIGHT_METRES.
    static bool readHeight(const Tesk::UString& text, float* metres);
    // The image id of a country's flag in the given scene prefix ("IMAGE_SCENE_TOLV_FLAG_NZ"),
    // or "" when the code is not two ASCII letters (it is uppercased).
    static std::string flagId(const char* prefix, const std::string& countryCode);

    const std::string& getPlayerId() const { return mPlayerId; }
    const Tesk::UString& getName() const { return mName; }
    const Tesk::UString& getHeight() const { return mHeight; }
    const Tesk::UString& getBestHeight() const { return mBestHeight; }
    const Tesk::UString& getTime() const { return mTime; }
    bool isLetGo() const { return mLetGo; }
    bool isHovered() const { return mHovered; }
    int getPressingMouse() const { return mPressingMouse; }
    float getHoverAmount() const { return mHoverAmount; }
    float getTargetHeight() const { return mTargetHeight; }
    const TeskLib::Vector2& getVelocity() const { return mVelocity; }
    float getDamping() const { return mDamping; }
    float getAcceleration() const { return mAcceleration; }
    Tesk::Image* getCloudImage() const { return mCloudImage; }
    Tesk::Image* getFlagImage() const { return mFlagImage; }
    // 0 name, 1 height, 2 balls.
    Tesk::LabelGizmo* getLabel(int index) const { return mLabels[index]; }

private:
    CloudGizmo(const CloudGizmo& other);
    void refreshLabels();
    Tesk::Camera* camera() const;
    // The pressing mouse's position as a world point at the cloud's depth.
    bool pressingPoint(TeskLib::Vector2* point) const;
    int cloudWidth() const;
    static bool holdsBall(int cursor);
    static bool hoversBall(int cursor);

    enum { NAME, HEIGHT, BALLS, LABEL_COUNT };

    std::string mPlayerId;
    Tesk::UString mName;
    Tesk::UString mHeight;
    Tesk::UString mBestHeight;
    Tesk::UString mBallCount;
    Tesk::UString mBallsInTower;
    Tesk::UString mTime;
    Tesk::Image* mCloudImage = nullptr;
    Tesk::Image* mFlagImage = nullptr;
    Tesk::LabelGizmo* mLabels[LABEL_COUNT] = {};
    // Placed beside the view by the first handleAdd; a copy keeps its source's place.
    bool mPlaced = false;
    bool mLetGo = false;
    bool mHovered = false;
    int mPressingMouse = -1;
    float mHoverAmount = 0.0f;
    float mDamping = 0.0f;
    float mAcceleration = 0.0f;
    float mTargetHeight = 0.0f;
    TeskLib::Vector2 mVelocity;
};

#pragma once
// SignPost: a hint sign of a level. A picture (an owned ImageDrawable), one or more pages of
// text (the sign's text split at "|", empty pages dropped) and an optional attention particle
// effect. Until it has been read an unread pulsing sign swells between 1 and 1.3 times its size
// (period pi/8 game seconds); a hovered sign draws its picture a second time additively.
//
// Rules of use: the effect exists while the sign is in a scene, made by name from the effects
// table when one is loaded (none without a name or a table); the sign ticks and draws it, not
// the scene, and forgets it once it has finished. markRead stops its emission. The clock is the
// game's (GameServices). A copy keeps pages, start time, read flag, scales, the effect's name
// and the pulse flag, with no effect and not hovered. Main thread only.
//
// The dialog: the movies "signpostDlg_in"/"_flipout" (first/later pages), "_loop" (looping until
// a click, or Escape, which leaves a page as the click does: see ClickWaiter) and
// "_flipin"/"_out" (other/last page), each with SIGN_TEXT = the page; levels with the alternative
// style use the "signpostDlgIsh" movies (GameServices decides).
#include "engine/core/UString.h"
#include "engine/scene/SceneObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tesk {
class Image;
}
class ImageDrawable;
class SimpleParticleEffect;

class SignPost : public Tesk::SceneObject {
public:
    // The attention effect's template when the level names none.
    static constexpr const char* DEFAULT_PARTICLES = "signpostAlert";
    static constexpr float HIT_RADIUS = 50.0f;
    static constexpr float PULSE_DEPTH = 0.3f;
    static constexpr float PULSE_SPEED = 8.0f;

    // color is 0xRRGGBB, rotation in radians (as ImageDrawable takes them); an empty particles
    // name makes no effect.
    SignPost(const std::string& id, Tesk::Image* image, uint8_t alpha, int32_t color,
             const Tesk::UString& text, float depth, float rotation, float scaleX, float scaleY,
             const std::string& particles, bool pulse);
    ~SignPost() override;
    SignPost& operator=(const SignPost&) = delete;

    SignPost* clone(TeskLib::CloneMap* map) override;
    // The pulse and the effect; never finishes.
    bool tick() override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;
    void handleAdd(Tesk::Scene* scene) override;
    void handleRemove(Tesk::Scene* scene) override;
    // Lights up for a free, active cursor of the level being played.
    void mouseEnter(Tesk::Mouse* mouse) override;
    void mouseLeave(Tesk::Mouse* mouse) override;
    // Any button: pauses the level ("pause"), marks the sign read, then queues one dialog
    // cut-scene per page, each waiting for a click, and "resume". Refused (the sign stays
    // unread) while the game forbids it or the level is ending.
    void mouseDown(Tesk::Mouse* mouse, const TeskLib::Vector2& point, int button) override;

    // Stops the effect's emission; the sign no longer pulses.
    void markRead();
    bool isRead() const { return mRead; }
    void setHovered(bool hovered) { mHovered = hovered; }
    bool isHovered() const { return mHovered; }

    const std::vector<Tesk::UString>& getPages() const { return mPages; }
    float getStartTime() const { return mStartTime; }
    bool getPulse() const { return mPulse; }
    const std::string& getParticles() const { return mParticles; }
    SimpleParticleEffect* getEffect() const { return mEffect.get(); }
    ImageDrawable* getPicture() const;

private:
    SignPost(const SignPost& other);

    bool mRead;
    float mStartTime;
    std::vector<Tesk::UString> mPages;
    std::unique_ptr<SimpleParticleEffect> mEffect;
    float mScaleX;
    float mScaleY;
    std::string mParticles;
    bool mHovered;
    bool mPulse;
};

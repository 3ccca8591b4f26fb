/*
 * Draws a clickable sign that can pulse and carry a particle effect until it is read, and shows
 * its text page by page when clicked. The effect lives only while the sign is in a scene:
 * handleAdd() creates it, tick() and draw() run it, and handleRemove() drops it. A click sends the
 * pause at once, marks the sign read, then queues the page movies with the resume behind them.
 */
#include "game/levels/SignPost.h"

#include "engine/core/Graphics.h"
#include "engine/core/Mouse.h"
#include "engine/core/SplitString.h"
#include "engine/lib/Circle.h"
#include "engine/lib/Messenger.h"
#include "game/core/ClickWaiter.h"
#include "game/core/GameServices.h"
#include "game/core/LevelServices.h"
#include "game/core/MessageSender.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/ImageDrawable.h"
#include "game/effects/SimpleParticleEffect.h"
#include "game/levels/LevelModel.h"

#include <cmath>

SignPost::SignPost(const std::string& id, Tesk::Image* image, uint8_t alpha, int32_t color,
                   const Tesk::UString& text, float depth, float rotation, float scaleX,
                   float scaleY, const std::string& particles, bool pulse)
    : Tesk::SceneObject(id, depth), mRead(false), mStartTime(-1.0f),
      mPages(Tesk::splitUString(text, Tesk::UString("|"))), mScaleX(scaleX), mScaleY(scaleY),
      mParticles(particles), mHovered(false), mPulse(pulse) {
    setDrawable(new ImageDrawable(image, alpha, color, rotation, scaleX, scaleY), true);
    setBoundary(new TeskLib::Circle(0.0f, 0.0f, HIT_RADIUS));
}

// The effect is not copied; the copy gets its own from handleAdd(). Hover starts off because no
// cursor has entered the copy yet.
SignPost::SignPost(const SignPost& other)
    : Tesk::SceneObject(other), mRead(other.mRead), mStartTime(other.mStartTime),
      mPages(other.mPages), mScaleX(other.mScaleX), mScaleY(other.mScaleY),
      mParticles(other.mParticles), mHovered(false), mPulse(other.mPulse) {
}

SignPost::~SignPost() = default;

SignPost* SignPost::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new SignPost(*this));
}

// The cast relies on the constructor having installed an ImageDrawable; a drawable of another type
// would make it invalid.
ImageDrawable* SignPost::getPicture() const {
    return static_cast<ImageDrawable*>(getDrawable());
}

void SignPost::handleAdd(Tesk::Scene* scene) {
    Tesk::SceneObject::handleAdd(scene);
    if (mParticles.empty() || !EffectsFactory::exists()) {
        return;
    }
    EffectsFactory* effects = EffectsFactory::instance();
    mEffect.reset(effects->createEmitter("", mParticles, getDepth()));
    if (mEffect != nullptr) {
        mEffect->setTransient(true);
        mEffect->setParent(this, false);
    }
}

void SignPost::handleRemove(Tesk::Scene* scene) {
    Tesk::SceneObject::handleRemove(scene);
    mEffect.reset();
}

// Emission is stopped but the effect is kept, so particles already out play on until tick() sees
// the effect finish and drops it.
void SignPost::markRead() {
    if (mEffect != nullptr) {
        mEffect->setEmitting(false);
    }
    mRead = true;
}

bool SignPost::tick() {
    const float now = GameServices::instance()->getGameTime();
    // The negative start time set by the constructor marks the first tick, which fixes the pulse's
    // origin and gives the effect the level's text colour.
    if (mStartTime < 0.0f) {
        mStartTime = now;
        LevelServices* level = GameServices::instance()->getCurrentLevelModel();
        if (mEffect != nullptr && level != nullptr) {
            mEffect->setColor(level->getTextColor());
        }
    }
    float k = 1.0f;
    if (!mRead && mPulse) {
        // The factor runs between 1 and 1 + PULSE_DEPTH. It is largest at the start, where the
        // sine is 0, and falls to 1 where the sine reaches 1 or -1.
        k = 1.0f + PULSE_DEPTH * (1.0f - std::fabs(std::sin((now - mStartTime) * PULSE_SPEED)));
    }
    getPicture()->setScale(k * mScaleX, k * mScaleY);
    if (mEffect != nullptr && mEffect->tick()) {
        mEffect.reset();
    }
    return false;
}

void SignPost::draw(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    Tesk::SceneObject::draw(graphics, camera);
    // Hovering brightens the sign by adding the same picture over itself. The normal mode must be
    // restored before the effect and later objects are drawn.
    if (mHovered) {
        graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_ADDITIVE);
        Tesk::SceneObject::draw(graphics, camera);
        graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_NORMAL);
    }
    if (mEffect != nullptr) {
        mEffect->draw(graphics, camera);
    }
}

namespace {
LevelServices* currentLevel() {
    return GameServices::instance()->getCurrentLevelModel();
}

bool isFreeCursor(const LevelServices* level, const Tesk::Mouse* mouse) {
    const int cursor = mouse->getIndex();
    // The range is tested first so that getHeldBall() is not asked about an index outside the
    // cursors.
    return cursor >= 0 && cursor < LevelServices::NUM_CURSORS &&
           level->getHeldBall(cursor) == nullptr;
}
} // namespace

// The conditions are tested only on entry: a cursor that arrives holding a ball and drops it here
// gets no highlight until it enters again.
void SignPost::mouseEnter(Tesk::Mouse* mouse) {
    LevelServices* level = currentLevel();
    if (level != nullptr && mouse != nullptr && !level->isLevelEnding() && mouse->isActive() &&
        mouse->areButtonsEnabled() && isFreeCursor(level, mouse)) {
        mHovered = true;
    }
}

void SignPost::mouseLeave(Tesk::Mouse*) {
    mHovered = false;
}

void SignPost::mouseDown(Tesk::Mouse* mouse, const TeskLib::Vector2& point, int) {
    GameServices* game = GameServices::instance();
    LevelServices* level = currentLevel();
    if (!game->canOpenSignPost() || level == nullptr) {
        return;
    }
    // The clicking hand lets go before anything else is decided: a ball must not stay held
    // through the paused dialog, nor stay held when the click opens nothing. It is dropped, not
    // attached: the click was for the sign.
    if (mouse != nullptr) {
        level->releaseBall(mouse->getIndex(), point, false);
    }
    if (level->isLevelEnding() || game->isInputDisabled()) {
        return;
    }
    TeskLib::Messenger::instance()->send("pause");
    markRead();
    // stopWhistle() is called on LevelModel, so any other kind of level skips this step.
    if (auto* model = dynamic_cast<LevelModel*>(level)) {
        for (int cursor = 0; cursor < LevelServices::NUM_CURSORS; ++cursor) {
            model->stopWhistle(cursor);
        }
    }
    const std::string base =
        game->useAlternateSignStyle(level->getLevelName()) ? "signpostDlgIsh" : "signpostDlg";
    const size_t count = mPages.size();
    // Each page queues an opening, a loop with its own ClickWaiter, and a closing. One page gives
    // _in, _loop, _out; two give _in, _loop, _flipin, then _flipout, _loop, _out.
    for (size_t i = 0; i < count; ++i) {
        const std::map<std::string, Tesk::UString> page = {{"SIGN_TEXT", mPages[i]}};
        game->enqueueMovie(base + (i == 0 ? "_in" : "_flipout"), &page, true, false, false);
        game->enqueueMovieWith(base + "_loop", &page, true, new ClickWaiter(), true);
        game->enqueueMovie(base + (i + 1 == count ? "_out" : "_flipin"), &page, true, false, false);
    }
    // Queued last so that it comes after the final page; it must stay paired with the pause sent
    // above.
    game->enqueue(new MessageSender("resume"));
}

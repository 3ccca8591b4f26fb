/*
 * Builds the label in the constructor, shrunk to fit, and keeps it out of the scene until the
 * first tick, which also hands over the animation and starts the clock. Later ticks compare the
 * elapsed time with the animation. A finished tick, an outside caller and the destructor all end
 * through cancel, which does its work once.
 */
#include "game/levels/TextEffect.h"

#include "engine/core/Environment.h"
#include "engine/scene/Scene.h"
#include "game/effects/ImageAnimation.h"
#include "game/effects/LabelGizmo.h"

TextEffect::TextEffect(Tesk::Scene* scene, Tesk::Font* font, const Tesk::UString& text,
                       ImageAnimation* animation, bool loop, float x, float y, float scale,
                       float maxWidth, float rotation)
    : TeskLib::Tickable(true), mScene(scene), mLabel(new LabelGizmo("", font, 0.0f, rotation)),
      mAnimation(animation), mScale(scale), mStartTime(-1.0f), mDone(false) {
    if (mAnimation != nullptr) {
        mAnimation->setLoop(loop);
    }
    mLabel->setText(text);
    mLabel->setAlignment(1, 0);
    mLabel->setPosition(x, y);
    mLabel->setTransient(true);
    mLabel->setTopLayer(true);
    mLabel->scale = scale;
    const int width = mLabel->getWidth();
    // getWidth is the unscaled width: a label 400 wide at scale 1 with maxWidth 200 gets scale
    // 0.5.
    if (maxWidth > 0.0f && width > 0 && scale * width > maxWidth) {
        mLabel->scale = maxWidth / static_cast<float>(width);
    }
}

void TextEffect::wrapAt(float width) {
    if (mLabel == nullptr || width <= 0.0f || mScale <= 0.0f) {
        return;
    }
    // The label wraps when its text changes: the text is set again around the new width.
    const Tesk::UString text = mLabel->getText();
    mLabel->setText(Tesk::UString(""));
    // The label wraps in its own unscaled units: 300 screen pixels at scale 0.5 are a wrap width
    // of 600.
    mLabel->setWrapWidth(static_cast<int>(width / mScale));
    mLabel->setText(text);
    mLabel->scale = mScale;
    const int widest = mLabel->getWidth();
    if (widest > 0 && mScale * widest > width) {
        mLabel->scale = width / static_cast<float>(widest);
    }
}

float TextEffect::getScreenHeight() const {
    return mLabel != nullptr ? mLabel->scale * static_cast<float>(mLabel->getHeight()) : 0.0f;
}

TextEffect::~TextEffect() {
    cancel();
    delete mAnimation;
}

bool TextEffect::tick() {
    if (mDone) {
        return true;
    }
    // After the handover mAnimation is null too, so only the negative start time tells an effect
    // without an animation from a running one.
    if (mAnimation == nullptr && mStartTime < 0.0f) {
        // Nothing to play: the effect ends without showing anything.
        cancel();
        return true;
    }
    const float now = Tesk::Environment::instance()->getTime();
    if (mStartTime < 0.0f) {
        if (mScene != nullptr) {
            mScene->addObject(mLabel);
        }
        mLabel->setAnimation(mAnimation);
        // The label has the animation from here on; with the pointer cleared the destructor does
        // not delete it a second time.
        mAnimation = nullptr;
        mStartTime = now;
    }
    ImageAnimation* animation = mLabel->getAnimation();
    if (animation == nullptr || animation->isFinished(now - mStartTime)) {
        cancel();
        return true;
    }
    return false;
}

void TextEffect::cancel() {
    if (mDone) {
        return;
    }
    mDone = true;
    Tesk::Scene::removeAndDelete(mLabel);
    mLabel = nullptr;
}

void TextEffect::setColor(uint32_t argb) {
    if (mLabel != nullptr) {
        mLabel->setColor(argb);
    }
}

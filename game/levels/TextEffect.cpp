#include "game/levels/TextEffect.h"

#include "engine/core/Environment.h"
#include "engine/scene/Scene.h"
#include "game/effects/ImageAnimation.h"
#include "game/effects/LabelGizmo.h"

TextEffect::TextEffect(Tesk::Scene* scene, Tesk::Font* font, const Tesk::UString& text,
                       ImageAnimation* animation, bool loop, float x, float y, float scale,
                       float maxWidth, float rotation)
    : TeskLib::Tickable(true), mScene(scene), mLabel(new LabelGizmo("", font, 0.0f, rotation)),
      mAnimation(animation), mStartTime(-1.0f), mDone(false) {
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
    if (maxWidth > 0.0f && width > 0 && scale * width > maxWidth) {
        mLabel->scale = maxWidth / static_cast<float>(width);
    }
}

TextEffect::~TextEffect() {
    cancel();
    delete mAnimation;
}

bool TextEffect::tick() {
    if (mDone) {
        return true;
    }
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

/*
 * Lays out and draws a text label of one or more lines. setText() stores the text and wrap() cuts
 * it into mLines, which measuring and drawing then read, so the layout is not redone per frame.
 * drawAt() sets colour, animation and position for the block, then places each line by its own
 * width. Animation start, current time and last draw all come from the environment's clock and
 * must stay on the same one.
 */
#include "game/effects/LabelGizmo.h"

#include "engine/core/Environment.h"
#include "engine/core/Font.h"
#include "engine/core/Graphics.h"
#include "game/effects/ImageAnimation.h"

#include <vector>

LabelGizmo::LabelGizmo(const std::string& id, Tesk::Font* font, float depth, float rotation)
    : Tesk::SceneObject(id, depth), mFont(font), mRotation(rotation) {
}

LabelGizmo::LabelGizmo(const LabelGizmo& other)
    : Tesk::SceneObject(other), mFont(other.mFont), mColor(other.mColor),
      mWrapWidth(other.mWrapWidth), mHAlign(other.mHAlign), mVAlign(other.mVAlign),
      mAnimation(other.mAnimation != nullptr ? new ImageAnimation(*other.mAnimation) : nullptr),
      mAnimationStart(other.mAnimationStart), mLastDrawTime(other.mLastDrawTime), mRotation(0.0f) {
    // The lines are built again rather than copied. mText is still empty here, so any other text
    // counts as a change, and it is wrapped at the original's present wrap width.
    setText(other.mText);
}

LabelGizmo::~LabelGizmo() {
    delete mAnimation;
}

LabelGizmo* LabelGizmo::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new LabelGizmo(*this));
}

void LabelGizmo::remap(const TeskLib::CloneMap& map) {
    Tesk::SceneObject::remap(map);
}

void LabelGizmo::setAnimation(ImageAnimation* animation) {
    if (animation != mAnimation) {
        delete mAnimation;
        mAnimation = animation;
    }
    // Set even when the same animation is passed again, which restarts it.
    mAnimationStart = Tesk::Environment::instance()->getTime();
}

int LabelGizmo::widthOf(const Tesk::UString& text) const {
    // Without a font every width is 0, so no line ever exceeds the wrap width and only bars break
    // the text.
    return mFont != nullptr ? mFont->getStringWidth(text) : 0;
}

void LabelGizmo::setText(const Tesk::UString& text) {
    if (text == mText) {
        return;
    }
    mText = text;
    wrap();
}

void LabelGizmo::wrap() {
    mLines.clear();
    // Tokens: the pieces between unescaped blanks and bars; each bar is a token of its own.
    const Tesk::UString bar("|");
    std::vector<Tesk::UString> tokens;
    const int32_t length = mText.length();
    int32_t start = 0;
    while (start < length) {
        int32_t end = mText.findFirstOf(Tesk::UString(" |"), start, true);
        if (end < 0) {
            end = length;
        }
        // Skips the empty pieces between neighbouring blanks, so a run of blanks separates words
        // like a single one.
        if (end > start) {
            tokens.push_back(mText.substr(start, end - start));
        }
        if (end < length && mText[end] == '|') {
            tokens.push_back(bar);
        }
        start = end + 1;
    }

    const int space = widthOf(Tesk::UString(" "));
    Tesk::UString line;
    int sum = 0;
    bool hasWord = false;
    for (const Tesk::UString& token : tokens) {
        const int d = widthOf(token);
        const bool isBar = token == bar;
        // The sum counts a blank after each word. With width 100, a blank of 5 and words of 40, 40
        // and 30, it goes 45, 90, and 90 + 30 exceeds 100, so the third word starts a new line. A
        // bar ends the line even when it is empty: "a||b" gives three lines.
        if (isBar || (mWrapWidth >= 1 && sum + d > mWrapWidth)) {
            mLines.push_back(line);
            line.clear();
            sum = 0;
            hasWord = false;
            if (isBar) {
                continue;
            }
        }
        if (hasWord) {
            line.append(Tesk::UString(" "));
        }
        line.append(token.trim());
        sum += d + space;
        hasWord = true;
    }
    // Text ending in a bar gets no empty last line.
    if (line.length() > 0) {
        mLines.push_back(line.trim());
    }
}

int LabelGizmo::getWidth() const {
    int widest = 0;
    for (const Tesk::UString& line : mLines) {
        const int w = widthOf(line);
        widest = w > widest ? w : widest;
    }
    return widest;
}

int LabelGizmo::getHeight() const {
    if (mFont == nullptr) {
        return 0;
    }
    return mFont->getHeight() + mFont->getLineSpacing() * (int(mLines.size()) - 1);
}

void LabelGizmo::draw(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    TeskLib::Vector2 p;
    if (getScreenPosition(camera, &p)) {
        drawAt(graphics, p.x, p.y);
    }
}

void LabelGizmo::drawAt(Tesk::Graphics* graphics, float x, float y) {
    // Returning here leaves mLastDrawTime alone, so the next visible draw also searches the hidden
    // period for a cue.
    if (!isVisible() || mLines.empty() || mFont == nullptr || !mFont->isLoaded()) {
        return;
    }
    const float now = Tesk::Environment::instance()->getTime();
    graphics->pushTransform();
    graphics->setColorizationEnabled(true);
    graphics->setColor(mColor);
    if (mAnimation != nullptr) {
        const AnimationRecord* record = mAnimation->getRecord();
        if (record->hasColorKeys()) {
            graphics->setColor(mAnimation->getColor(now, mAnimationStart));
        }
        // Must follow setColor, because an interpolated colour has a zero top byte and would be
        // invisible. Without alpha keys the label is opaque, whatever alpha mColor holds.
        graphics->setAlpha(record->hasAlphaKeys()
                               ? float(mAnimation->getAlpha(now, mAnimationStart)) / 255.0f
                               : 1.0f);
        if (scale != 1.0f) {
            graphics->preScale(scale, scale);
        }
        mAnimation->applyTransforms(graphics, now, mAnimationStart);
        if (const char* sound = mAnimation->getSoundBetween(mLastDrawTime, now, mAnimationStart)) {
            ImageAnimation::playSoundCue(sound, "LabelGizmo");
        }
    }
    graphics->preTranslate(x, y);

    const int fontHeight = mFont->getHeight();
    const float H = float(getHeight());
    float y0;
    if (mLines.size() == 1) {
        y0 = mVAlign == 0 ? 0.5f * H : (mVAlign == 1 ? 0.0f : -0.5f * H);
    } else {
        // With font height and line spacing 20, three lines are 60 high and the first starts at 10
        // for top, -20 for centred and -50 for bottom.
        y0 = float(fontHeight / 2);
        if (mVAlign == 1) {
            y0 -= 0.5f * H;
        } else if (mVAlign == 2) {
            y0 -= H;
        }
    }
    for (const Tesk::UString& line : mLines) {
        const int w = widthOf(line);
        const int x0 = mHAlign == 0 ? 0 : (mHAlign == 1 ? -(w / 2) : -w);
        // Each line has its own transform, so it turns about its own origin and the rotation does
        // not add up from line to line.
        graphics->pushTransform();
        graphics->translate(float(x0), y0);
        graphics->rotateDegrees(mRotation);
        mFont->drawString(graphics, line, 1.0f);
        graphics->popTransform();
        y0 += float(fontHeight);
    }
    graphics->setColorizationEnabled(false);
    graphics->popTransform();
    mLastDrawTime = now;
}

/*
 * Turns a source text into finished lines and draws them around a point. Layout has two steps
 * whose order matters: substitution builds mText from the source and the arguments, then line
 * breaking cuts mText into mLines. Measuring and drawing work from mLines, so a change to the
 * text, an argument or the wrap width has to run the layout before it shows. The source text
 * itself is never altered, which lets an argument be replaced any number of times.
 */
#include "engine/scene/LabelGizmo.h"

#include "engine/core/Environment.h"
#include "engine/core/Font.h"
#include "engine/core/Graphics.h"
#include "engine/lib/TeskAssert.h"

namespace Tesk {

LabelGizmo::LabelGizmo(const std::string& id, Font* font, float depth)
    : SceneObject(id, depth), mFont(font), mColor(0xFFFFFFFFu), mWrapWidth(-1), mHAlign(ALIGN_LEFT),
      mVAlign(ALIGN_TOP), mScale(1.0f) {
    TESK_ASSERT(font->isLoaded());
}

LabelGizmo::LabelGizmo(const LabelGizmo& other)
    : SceneObject(other), mSourceText(other.mSourceText), mArguments(other.mArguments),
      mFont(other.mFont), mColor(other.mColor), mWrapWidth(other.mWrapWidth),
      mHAlign(other.mHAlign), mVAlign(other.mVAlign), mScale(other.mScale) {
    // The shown text and the lines are not copied but rebuilt, so this must come after the font,
    // scale, wrap width and arguments have been taken over.
    layout();
}

LabelGizmo* LabelGizmo::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new LabelGizmo(*this));
}

void LabelGizmo::setText(const UString& text) {
    if (text == mSourceText) {
        return;
    }
    mSourceText = text;
    layout();
}

const UString& LabelGizmo::getText() {
    // Laying out again here brings the lines up to date with a scale set since the last layout, so
    // reading the text can change the wrapping.
    layout();
    return mText;
}

void LabelGizmo::setArgument(int n, const UString& value) {
    mArguments[n] = value;
    layout();
}

UString LabelGizmo::getArgument(int n) const {
    // Looks up without inserting, so asking for an argument that was never set gives an empty text
    // and leaves the map as it was.
    std::map<int, UString>::const_iterator it = mArguments.find(n);
    return it == mArguments.end() ? UString() : it->second;
}

void LabelGizmo::setWrapWidth(int pixels) {
    mWrapWidth = pixels;
    layout();
}

void LabelGizmo::layout() {
    substitute();
    breakLines();
}

void LabelGizmo::substitute() {
    const UString& source = mSourceText;
    const int32_t length = source.length();
    UString text;
    int32_t i = 0;
    for (;;) {
        int32_t brace = source.find('{', i, false);
        if (brace < 0) {
            break;
        }
        if (brace > i) {
            text.append(source.substr(i, brace - i));
        }
        // Only a single digit between braces is a placeholder; "{12}" stays as written. The length
        // test comes first so that a brace near the end does not cause a read past the text.
        if (brace + 2 < length && source[brace + 1] >= '0' && source[brace + 1] <= '9' &&
            source[brace + 2] == '}') {
            // An argument not yet set is created empty here, so its placeholder vanishes from the
            // shown text. The scan goes on in the source, not in the inserted value: an argument
            // holding "{1}" is shown literally.
            text.append(mArguments[source[brace + 1] - '0']);
            i = brace + 3;
        } else {
            text.append(UString("{"));
            // Steps past the brace alone, so a placeholder directly after it is still found:
            // "{{0}" shows a brace and then argument 0.
            i = brace + 1;
        }
    }
    if (i < length) {
        text.append(source.substr(i, -1));
    }
    mText = text;
}

void LabelGizmo::breakLines() {
    mLines.clear();
    const UString delimiters(" |");
    const int32_t length = mText.length();
    const int spaceWidth = mFont->getStringWidth(UString(" "));
    UString line;
    int sum = 0;
    int32_t start = 0;
    while (start < length) {
        int32_t end = mText.findFirstOf(delimiters, start, true);
        if (end < 0) {
            end = length;
        }
        if (end > start) {
            UString token = mText.substr(start, end - start);
            int w = static_cast<int>(static_cast<float>(mFont->getStringWidth(token)) * mScale);
            // A wrap width of 0 or less turns wrapping off. With a width of 100, a space of 5 and
            // words of 60 and 50, sum is 65 after the first word; 65 + 50 exceeds 100, so the
            // second word starts a new line.
            if (mWrapWidth > 0 && sum + w > mWrapWidth) {
                mLines.push_back(line);
                line.clear();
                sum = 0;
            }
            line.append(token.trim());
            line.append(UString(" "));
            sum += w + spaceWidth;
        }
        // Runs even when no word precedes the bar, so two bars in a row produce an empty line.
        if (end < length && mText[end] == '|') {
            mLines.push_back(line);
            line.clear();
            sum = 0;
        }
        start = end + 1;
    }
    if (line.length() > 0) {
        mLines.push_back(line.trim());
    }
}

int LabelGizmo::getWidth() const {
    int widest = 0;
    for (const UString& line : mLines) {
        int w = mFont->getStringWidth(line);
        if (w > widest) {
            widest = w;
        }
    }
    return static_cast<int>(static_cast<float>(widest) * mScale);
}

int LabelGizmo::getHeight() const {
    int lines = static_cast<int>(mLines.size());
    // The first line counts with the font height and each later one adds the line spacing: height
    // 20, spacing 22 and three lines give 64 before scaling.
    return static_cast<int>(
        static_cast<float>(mFont->getHeight() + mFont->getLineSpacing() * (lines - 1)) * mScale);
}

void LabelGizmo::draw(Graphics* graphics, Camera* camera) {
    TeskLib::Vector2 p;
    if (getScreenPosition(camera, &p)) {
        drawAt(graphics, p.x, p.y);
    }
}

void LabelGizmo::drawAt(Graphics* graphics, float x, float y) {
    if (!isVisible() || mLines.empty()) {
        return;
    }
    const float screenWidth = static_cast<float>(Environment::getScreenWidth());
    const float screenHeight = static_cast<float>(Environment::getScreenHeight());
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Alignment may place the text on either side of the point, so the full width and height are
    // allowed for in both directions. At x = -50 a label 40 wide cannot reach the screen and is
    // skipped.
    if (x + w < 0.0f || x - w > screenWidth || y + h < 0.0f || y - h > screenHeight) {
        return;
    }
    graphics->pushTransform();
    graphics->setColorizationEnabled(true);
    graphics->setColor(mColor);
    graphics->preRotate(getRotation());
    graphics->preTranslate(x, y);

    const float fontHeight = static_cast<float>(mFont->getHeight());
    float y0;
    if (mLines.size() == 1) {
        y0 = mVAlign == ALIGN_TOP ? h / 2.0f : (mVAlign == ALIGN_MIDDLE ? 0.0f : -h / 2.0f);
    } else {
        // Centre of the first line when the block hangs below the point; the other alignments
        // shift it up. Three lines with height and spacing 20 at scale 1 make h = 60, so
        // ALIGN_MIDDLE starts at 10 - 30 = -20 and the lines sit at -20, 0 and 20.
        y0 = fontHeight * 0.5f * mScale;
        if (mVAlign == ALIGN_MIDDLE) {
            y0 -= h / 2.0f;
        } else if (mVAlign == ALIGN_BOTTOM) {
            y0 -= h;
        }
    }
    for (const UString& line : mLines) {
        float lw = static_cast<float>(mFont->getStringWidth(line)) * mScale;
        float x0 = mHAlign == ALIGN_LEFT ? 0.0f : (mHAlign == ALIGN_CENTER ? -lw / 2.0f : -lw);
        graphics->pushTransform();
        graphics->translate(x0, y0);
        mFont->drawString(graphics, line, mScale);
        graphics->popTransform();
        y0 += fontHeight * mScale;
    }
    graphics->setColorizationEnabled(false);
    graphics->popTransform();
}

} // namespace Tesk

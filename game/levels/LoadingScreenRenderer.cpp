/*
 * Keeps two parallel vectors, the label gizmos and their alphas, oldest line first. The
 * constructor fetches image, texts and font and shuffles the phrases; update then fades and
 * removes lines before it may add a new one, and draw turns each alpha into its label's colour.
 * Two atomics link it to the loader: one stops new lines, the other reports that none are left.
 */
#include "game/levels/LoadingScreenRenderer.h"

#include "engine/core/Environment.h"
#include "engine/core/Font.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SplitString.h"
#include "game/effects/LabelGizmo.h"
#include "game/effects/ParticleRandom.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

LoadingScreenRenderer::LoadingScreenRenderer()
    : mBackground(nullptr), mUpdateCount(0), mNextLineCount(0), mFont(nullptr), mNextPhrase(0),
      mEmpty(false), mAdding(true) {
    Tesk::ResourceManager* resources = Tesk::Environment::instance()->getResourceManager();
    mBackground = resources->getImage("IMAGE_GLOBAL_BLACK_SQUARE_10");
    mTitle = resources->getString("LABEL_LABEL");
    for (const Tesk::UString& piece :
         Tesk::splitUString(resources->getString("LOADING_TEXT"), Tesk::UString(","))) {
        mPhrases.push_back(piece.trim());
    }
    mFont = resources->getFont("FONT_LOADING");
    // Shuffles from the end: place k swaps with a random place from 0 to k, so four phrases use
    // the moduli 4, 3 and 2. With no phrases k starts at -1 and the loop does not run.
    for (int k = static_cast<int>(mPhrases.size()) - 1; k >= 1; --k) {
        int j = ParticleRandom::next() % (k + 1);
        if (j != k) {
            std::swap(mPhrases[k], mPhrases[j]);
        }
    }
}

LoadingScreenRenderer::~LoadingScreenRenderer() = default;

void LoadingScreenRenderer::update() {
    // The index moves on only when the line stays, because a removal shifts the next line into
    // slot i.
    for (size_t i = 0; i < mAlphas.size();) {
        float& alpha = mAlphas[i];
        // The proportional step is the larger one down to an alpha of about 0.357 (0.0025 /
        // 0.007). Below that the fixed step takes over, so a line reaches its end instead of
        // fading ever more slowly.
        alpha -= std::max(alpha * FADE_RATE, MIN_FADE_STEP);
        if (alpha * 255.0f <= 1.0f) {
            removeLine(static_cast<int>(i));
        } else {
            ++i;
        }
    }
    ++mUpdateCount;
    // Sampled after the fade but before a line may be added, so the very first call stores true
    // although it adds a line.
    const bool empty = mLines.empty();
    if (mUpdateCount >= mNextLineCount && mAdding.load()) {
        addLine();
        // The gap is 20 to 45 calls: a line added at count 1 with a remainder of 5 puts the next
        // one at count 26.
        mNextLineCount = mUpdateCount + LINE_GAP_CALLS + ParticleRandom::next() % LINE_GAP_SPREAD;
    }
    mEmpty.store(empty);
}

void LoadingScreenRenderer::addLine() {
    if (mPhrases.empty()) {
        return;
    }
    for (const std::unique_ptr<LabelGizmo>& line : mLines) {
        const TeskLib::Vector2 p = line->getPosition();
        line->setPosition(p.x, p.y - LINE_HEIGHT);
    }
    std::unique_ptr<LabelGizmo> label(new LabelGizmo("", mFont, 0.0f, 0.0f));
    label->setAlignment(0, 2);
    label->setPosition(30.0f, float(Tesk::Environment::getScreenHeight() - 20));
    label->setColor(0xFFFFFFFFu);
    label->setText(mPhrases[mNextPhrase]);
    label->setUseCamera(0);
    mLines.push_back(std::move(label));
    mAlphas.push_back(1.0f);
    mNextPhrase = (mNextPhrase + 1) % static_cast<int>(mPhrases.size());
}

// Both vectors must lose the same index, or the later lines would fade with their neighbour's
// alpha.
void LoadingScreenRenderer::removeLine(int index) {
    mLines.erase(mLines.begin() + index);
    mAlphas.erase(mAlphas.begin() + index);
}

void LoadingScreenRenderer::draw(Tesk::Graphics* graphics) {
    const int width = graphics->getWidth();
    const int height = graphics->getHeight();
    if (mBackground != nullptr && mBackground->getWidth() > 0 && mBackground->getHeight() > 0) {
        const int iw = mBackground->getWidth();
        const int ih = mBackground->getHeight();
        graphics->pushTransform();
        graphics->preScale(float(width / iw) * 1.2f, float(height / ih) * 1.2f);
        graphics->preTranslate(float(iw) * 0.5f, float(ih) * 0.5f);
        graphics->drawImage(mBackground);
        graphics->popTransform();
    }

    graphics->setColorizationEnabled(true);
    for (size_t i = 0; i < mLines.size(); ++i) {
        // An alpha of 0.5 becomes 127, which gives the colour 0x7FFFFFFF: white with only the top
        // byte changing.
        const uint32_t alpha = static_cast<uint32_t>(255.0f * mAlphas[i]);
        mLines[i]->setColor(alpha << 24 | 0x00FFFFFFu);
        mLines[i]->draw(graphics, nullptr);
    }
    graphics->setColorizationEnabled(false);

    if (mFont != nullptr) {
        graphics->pushTransform();
        graphics->preTranslate(float(width) * 0.5f - float(mFont->getStringWidth(mTitle)) * 0.5f,
                               50.0f);
        mFont->drawString(graphics, mTitle, 1.0f);
        graphics->popTransform();
    }
}

#pragma once
// LoadingScreenRenderer: the start-up loading screen. A black background, a title (the text
// "LABEL_LABEL" in "FONT_LOADING", centred near the top) and short phrases from "LOADING_TEXT"
// (comma-separated, trimmed, shuffled once with rand) that appear one under another at the
// bottom left, push the older ones up by 40 pixels and fade out.
//
// Counts are in calls of update, which the game renderer makes twice per fixed update: the first
// call adds a line, every later line follows 20 + ParticleRandom::next() % 26 calls after the one
// before; a line fades by 0.7 % of its alpha per call, at least by 0.0025, and goes in the 288th
// call after the one that added it. The phrases repeat in their shuffled order; without phrases no
// line is ever added.
//
// Threads: update and draw run on the main thread. The two flags are atomics: the adding flag
// is cleared from the loader thread when start-up loading ends (no new line after that, the
// shown ones fade out); the empty flag is written by update and polled by the loader thread, and
// stays set once every line has faded after adding stopped. The resources named above must
// exist when the screen is made (the "bootstrap" group).
#include "engine/core/UString.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Tesk {
class Font;
class Graphics;
class Image;
} // namespace Tesk
class LabelGizmo;

class LoadingScreenRenderer {
public:
    static constexpr float FADE_RATE = 0.007f;
    static constexpr float MIN_FADE_STEP = 0.0025f;
    static constexpr int LINE_GAP_CALLS = 20;
    static constexpr int LINE_GAP_SPREAD = 26;
    static constexpr float LINE_HEIGHT = 40.0f;

    LoadingScreenRenderer();
    virtual ~LoadingScreenRenderer();
    LoadingScreenRenderer(const LoadingScreenRenderer&) = delete;
    LoadingScreenRenderer& operator=(const LoadingScreenRenderer&) = delete;

    virtual void draw(Tesk::Graphics* graphics);
    virtual void update();

    void setAdding(bool adding) { mAdding.store(adding); }
    // No line was left after the fading of the last update.
    bool isEmpty() const { return mEmpty.load(); }

    const std::vector<Tesk::UString>& getPhrases() const { return mPhrases; }
    int getLineCount() const { return static_cast<int>(mLines.size()); }
    LabelGizmo* getLine(int index) const { return mLines[index].get(); }
    float getAlpha(int index) const { return mAlphas[index]; }
    int getUpdateCount() const { return mUpdateCount; }

private:
    void addLine();
    void removeLine(int index);

    Tesk::Image* mBackground;
    int mUpdateCount;
    int mNextLineCount;
    std::vector<std::unique_ptr<LabelGizmo>> mLines;
    std::vector<float> mAlphas;
    Tesk::Font* mFont;
    std::vector<Tesk::UString> mPhrases;
    int mNextPhrase;
    std::atomic<bool> mEmpty;
    std::atomic<bool> mAdding;
    Tesk::UString mTitle;
};

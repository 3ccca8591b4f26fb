#pragma once
// ZavRenderer: draws one frame of the game through Tesk::Graphics: the loading screen while the
// game loads, else the current level's scene, then the cut-scene players over everything.
// It also drives the loading screen: two steps per fixed update, and the end of adding lines
// once start-up loading is over.
//
// Rules of use: created by the main game object's system start-up after every factory, deleted
// with it; main thread only, except endLoading and isLoadingScreenEmpty, which the loader thread
// calls (each touches one atomic flag of the loading screen). The "bootstrap" group must be
// loaded when it is made.
#include <memory>

namespace Tesk {
class Graphics;
}
class LoadingScreenRenderer;

class ZavRenderer {
public:
    ZavRenderer();
    virtual ~ZavRenderer();
    ZavRenderer(const ZavRenderer&) = delete;
    ZavRenderer& operator=(const ZavRenderer&) = delete;

    virtual void draw(Tesk::Graphics* graphics);
    // The cut-scene players, in the model's list order.
    virtual void drawOverlay(Tesk::Graphics* graphics);

    void updateLoadingScreen();
    // No new lines from now on (loader thread).
    void endLoading();
    // The last line has faded (loader thread).
    bool isLoadingScreenEmpty() const;
    LoadingScreenRenderer* getLoadingScreen() const { return mLoadingScreen.get(); }

private:
    std::unique_ptr<LoadingScreenRenderer> mLoadingScreen;
};

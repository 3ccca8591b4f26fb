#pragma once
// ZavRenderer: draws one frame of the game through Tesk::Graphics. By the game model's state: the
// loading screen while the game loads; the world map, a level or the island map as a level
// drawing (scenery behind with the depth test, shadows, balls and strands in their fixed passes,
// the detachment strands and grab markers of the four cursors, the nearer scenery, the top
// layers with the letterbox bars between them, and the bouncing arrows of the maps); then the
// cut-scene players and overlay scenes; last the four cursors. It also drives the loading
// screen: two steps per fixed update, and the end of adding lines once start-up loading is over.
//
// Rules of use: created by the main game object's system start-up after every factory, deleted
// with it; main thread only, except endLoading, isLoadingScreenEmpty and
// waitForEmptyLoadingScreen, which the loader thread calls (each reads or sets one atomic flag
// of the loading screen; the wait sleeps on a condition that updateLoadingScreen signals). The
// "bootstrap" group must be loaded when it is made. Images are looked up only among loaded
// resources: a missing one is reported once with a WARNING and its drawing is skipped.
#include "engine/lib/Vector2.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace Tesk {
class Camera;
class Graphics;
class Image;
} // namespace Tesk
class LevelModel;
class LoadingScreenRenderer;

class ZavRenderer {
public:
    ZavRenderer();
    virtual ~ZavRenderer();
    ZavRenderer(const ZavRenderer&) = delete;
    ZavRenderer& operator=(const ZavRenderer&) = delete;

    virtual void draw(Tesk::Graphics* graphics);
    // The cut-scene players in the model's list order, then the overlay scene, the in-game menu
    // and the island interface when they are shown.
    virtual void drawOverlay(Tesk::Graphics* graphics, Tesk::Camera* camera);

    void updateLoadingScreen();
    // No new lines from now on (loader thread).
    void endLoading();
    // The last line has faded (loader thread).
    bool isLoadingScreenEmpty() const;
    // Sleeps until the last line has faded or `milliseconds` have passed; true when it has
    // faded (loader thread). The loader waits so instead of polling: the fade takes more than a
    // second of the start-up.
    bool waitForEmptyLoadingScreen(int milliseconds);

    // The arrow's transform before the move to the screen point: the image stands on the point
    // (lifted by half its height, as an integer), squashed while s = sin(time x frequency) is
    // below 0 (vertical scale 1 - squash x |s|), else lifted by s x height x bounce.
    static void bounce(float time, float frequency, float imageHeight, float bounce, float squash,
                       float* lift, float* verticalScale);

private:
    void drawLevel(Tesk::Graphics* graphics, LevelModel* level, bool islandArrows,
                   bool levelArrows);
    void drawShadows(Tesk::Graphics* graphics, LevelModel* level, Tesk::Camera* camera);
    void drawDetachmentStrand(Tesk::Graphics* graphics, LevelModel* level, Tesk::Camera* camera,
                              int cursor);
    void drawGrabMarker(Tesk::Graphics* graphics, LevelModel* level, Tesk::Camera* camera,
                        int cursor);
    void drawIslandArrows(Tesk::Graphics* graphics, LevelModel* level, Tesk::Camera* camera);
    void drawLevelArrows(Tesk::Graphics* graphics, Tesk::Camera* camera);
    void drawBouncingArrow(Tesk::Graphics* graphics, Tesk::Image* image, Tesk::Camera* camera,
                           const TeskLib::Vector2& position, float depth, float rotation,
                           float frequency, float offset, float bounce, float squash);
    void drawPhysics(Tesk::Graphics* graphics, LevelModel* level);
    void drawCursors(Tesk::Graphics* graphics, LevelModel* level);

    std::unique_ptr<LoadingScreenRenderer> mLoadingScreen;
    // Signalled after each update that leaves the loading screen empty.
    std::mutex mLoadingMutex;
    std::condition_variable mLoadingFaded;
    Tesk::Image* mLevelArrow;
    Tesk::Image* mIslandArrow;
    bool mArrowsLooked;
};

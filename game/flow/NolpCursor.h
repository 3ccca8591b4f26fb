#pragma once
// NolpCursor: the game's own cursor of one mouse: the circle image "IMAGE_GLOBAL_CURSOR_CIRCLE"
// tinted in the colour the current level gives the mouse, followed by a tapering trail of 24
// copies with a black core and a slow pulse. A mouse that does not control the game is drawn
// smaller and fades out toward the screen edges. While the mouse drags a hinge-dragged ball the
// trail is laid as a straight line from the ball's grab point toward the mouse (at most 100
// pixels long).
//
// Rules of use: the game model makes one per mouse once the "common" group is loaded, feeds it
// the mouse position once per update (update) and the renderer decides whether it is drawn.
// Drawing reads the game (Zav), its model and the environment's mouse of the index; a missing
// image is reported once at construction and then nothing is drawn. Drawing changes the stored
// trail (the smoothing pulls far points in). Cursors are never copied (clone answers null).
// Main thread only.
#include "engine/lib/Vector2.h"
#include "engine/scene/Drawable.h"

#include <cstdint>

namespace Tesk {
class Image;
}
class NolpBall;

class NolpCursor : public Tesk::Drawable {
public:
    static constexpr int TRAIL_LENGTH = 24;
    // The longest straight line of the hinge-drag form, in screen pixels.
    static constexpr float MAX_LINE_LENGTH = 100.0f;

    explicit NolpCursor(int index);
    ~NolpCursor() override = default;
    NolpCursor(const NolpCursor&) = delete;
    NolpCursor& operator=(const NolpCursor&) = delete;

    bool tick() override { return false; }
    void cancel() override {}
    // The scene object form draws like draw(graphics, camera).
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera, Tesk::SceneObject* object,
              bool screenSpace) override;
    bool isImageDrawable() const override { return false; }
    Tesk::Drawable* clone() override { return nullptr; }

    // Shifts the trail one place back and stores the position (screen pixels) as the newest.
    void update(const TeskLib::Vector2& position);
    // The line form while the current level's cursor of this index holds a hinge-dragged ball,
    // else the trail form. camera: the current level's (the line form needs it).
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera);

    int getIndex() const { return mIndex; }
    // Point 0 is the newest.
    const TeskLib::Vector2& getTrailPoint(int k) const { return mTrail[k]; }

    // --- the formulas of the drawing ---
    // Alpha of a non-controlling mouse at (x, y) on a width x height screen: 1 in the middle,
    // falling linearly to 0 over 0.7 x height from each edge, 0 outside.
    static float edgeAlpha(float x, float y, float width, float height);
    // Pulls every point farther than 5 x sizeFactor from its newer neighbour in to 3.5 x
    // sizeFactor of it, newest first; answers the lowest index whose point differs from point 0
    // afterwards (TRAIL_LENGTH - 1 when none does).
    static int smoothTrail(TeskLib::Vector2* trail, float sizeFactor);
    // Scale of copy k of the trail form before the pulse: 0.7 x sizeFactor x 0.96^max(0, k - f).
    static float trailScale(int k, int firstMoved, float sizeFactor);
    // Scale of copy k of the line form: 0.7 x 0.96^(24 - k).
    static float lineScale(int k);
    // The black core of a copy drawn at the coloured scale: (0.9 x scale)^1.3.
    static float coreScale(float scale);
    // Overwrites the trail with the line from grab toward mouse, cut to MAX_LINE_LENGTH.
    static void layLine(TeskLib::Vector2* trail, const TeskLib::Vector2& grab,
                        const TeskLib::Vector2& mouse);
    // The world point where a hinge-dragged ball is held: its drag offset turned with the ball.
    static TeskLib::Vector2 grabPoint(NolpBall* ball);

private:
    void drawTrail(Tesk::Graphics* graphics, uint32_t color);
    void drawLine(Tesk::Graphics* graphics, Tesk::Camera* camera, NolpBall* ball, uint32_t color);
    void drawCopy(Tesk::Graphics* graphics, const TeskLib::Vector2& point, float scale);

    Tesk::Image* mImage;
    int mIndex;
    TeskLib::Vector2 mTrail[TRAIL_LENGTH];
};

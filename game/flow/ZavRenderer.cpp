/*
 * Draws one frame of the game from the model's state. The state picks the loading screen or a
 * level view, then come movies, overlay and menu scenes, and last the mouse cursors. Within a
 * level the order of the calls makes the layering, because depth testing is used only for the
 * scenery, the ground and the shadows. The map arrows are drawn from the current profile and
 * bounce with the game clock. The loading screen is also shared with code that waits for it to run
 * empty: updateLoadingScreen advances it and wakes the waiters through a mutex and a condition
 * variable.
 */
#include "game/flow/ZavRenderer.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/core/Mouse.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/Rect.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/balls/BallArt.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/BodyRenderer.h"
#include "game/balls/DetachmentStrand.h"
#include "game/balls/GeometryRenderer.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/balls/RendererFactory.h"
#include "game/core/LevelExit.h"
#include "game/effects/MoviePlayer.h"
#include "game/flow/Controller.h"
#include "game/flow/Model.h"
#include "game/flow/NolpCursor.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelModel.h"
#include "game/levels/LoadingScreenRenderer.h"
#include "game/meta/Island.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/IslandModel.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "physics/World.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

namespace {
const float PI = 3.14159265358979f;
// The depth window of "everything" in a scene's draw.
const float FAR_DEPTH = 1000000000.0f;
// Used with both signs as the depth range of the tank, overlay, menu and island UI scenes, which
// are each drawn in one go and not split around the balls like the level.
const float OVERLAY_DEPTH = 99999.0f;
const uint32_t BAR_COLOR = 0xFF000000u;
const uint32_t EXIT_MARK_COLOR = 0xFFFFFF00u;
const int NUM_ISLANDS = 5;

// A loaded image by id, or null with one WARNING naming the renderer.
Tesk::Image* loadedImage(const char* id) {
    Tesk::Environment* env = Tesk::Environment::instance();
    Tesk::ResourceManager* resources = env->getResourceManager();
    Tesk::Image* image = resources != nullptr ? resources->findLoadedImage(id) : nullptr;
    if (image == nullptr) {
        TeskLib::logLine("WARNING: ZavRenderer: image %s is not loaded; it is not drawn\n", id);
    }
    return image;
}

// A ball without a type counts as not dragged by its hinge.
bool isHingeDragged(const NolpBall* ball) {
    return ball->getType() != nullptr && ball->getType()->hingedrag;
}

// Needs Zav to exist, which draw has tested before any caller gets here. Without a controller the
// input counts as enabled.
bool isInputDisabled() {
    Controller* controller = Zav::instance()->getController();
    return controller != nullptr && controller->isInputDisabled();
}

TeskLib::Vector2 mousePosition(int cursor) {
    Tesk::Mouse* mouse = Tesk::Environment::instance()->getMouse(cursor);
    return mouse != nullptr ? mouse->getPosition() : TeskLib::Vector2();
}

// The image centred on the origin, scaled, turned (degrees), then moved to the point.
void drawImageAt(Tesk::Graphics* graphics, Tesk::Image* image, const TeskLib::Vector2& point,
                 float scaleX, float scaleY, float degrees) {
    // The steps apply in the order written. Scaling before turning stretches the image along its
    // own sides, which the detachment strand needs with its uneven scales; moving last keeps the
    // point itself from being scaled or turned.
    graphics->pushTransform();
    graphics->preScale(scaleX, scaleY);
    graphics->preRotateDegrees(degrees);
    graphics->preTranslate(point.x, point.y);
    graphics->drawImage(image);
    graphics->popTransform();
}

PlayerProfile* currentProfile() {
    return PlayerProfileFactory::exists() ? PlayerProfileFactory::instance()->getCurrentProfile()
                                          : nullptr;
}

// Whether a map arrow asks the player to play the level: open to them and not yet behind them. A
// skipped level is behind them as much as a completed one (with the arrow of every unlocked,
// uncompleted level, it went on bouncing over a level the player chose to pass).
bool isWaiting(const PlayerProfile* profile, const IslandLevelMarker* marker) {
    // The profile must not be null; both callers deal with a missing one first.
    return profile->isLevelUnlocked(marker, nullptr) && !profile->isLevelCompleted(marker->id) &&
           !profile->isLevelSkipped(marker->id);
}
} // namespace

ZavRenderer::ZavRenderer()
    : mLoadingScreen(new LoadingScreenRenderer()), mLevelArrow(nullptr), mIslandArrow(nullptr),
      mArrowsLooked(false) {
}

ZavRenderer::~ZavRenderer() = default;

// The order of the steps is the order on screen: the view for the state, then the overlays, then
// the cursors on top of everything. The overlays are drawn in states without a view of their own
// too, but cursors need a level.
void ZavRenderer::draw(Tesk::Graphics* graphics) {
    graphics->setZEnabled(false);
    if (!Zav::exists() || Zav::instance()->getModel() == nullptr) {
        return;
    }
    Model* model = Zav::instance()->getModel();
    // The flag is set before the lookup, so a missing image is looked for and logged once and not
    // in every frame. It also means that an image loaded after this point is not picked up; the
    // arrow images must be loaded before the first draw with a model.
    if (!mArrowsLooked) {
        mArrowsLooked = true;
        mLevelArrow = loadedImage("IMAGE_GLOBAL_LEVEL_ARROW");
        mIslandArrow = loadedImage("IMAGE_GLOBAL_ISLAND_ARROW");
    }
    LevelModel* level = model->getCurrentLevelModel();
    if (level != nullptr && level->getScene() != nullptr) {
        graphics->setClearColor(level->getScene()->getBackgroundColor());
    }
    switch (model->getState()) {
    case Model::INIT:
        mLoadingScreen->draw(graphics);
        break;
    case Model::WORLD:
        // May pass a null level, which drawLevel turns away itself.
        drawLevel(graphics, level, true, false);
        break;
    case Model::LOADING:
    case Model::LEVEL:
        // Tested here as well because the tank scene is read from the level after drawLevel
        // returns.
        if (level != nullptr) {
            drawLevel(graphics, level, false, false);
            if (level->getTankScene() != nullptr) {
                // Comes after the whole level, so the tank lies over the letterbox bars and is not
                // cut off by them.
                level->getTankScene()->draw(graphics, true, -OVERLAY_DEPTH, OVERLAY_DEPTH);
            }
        }
        break;
    case Model::ISLAND_MAP:
    case Model::ISLAND_MAP_UNLOCKING:
        drawLevel(graphics, level, false, true);
        break;
    default:
        break;
    }
    drawOverlay(graphics, model->getCamera());
    if (level != nullptr) {
        drawCursors(graphics, level);
    }
}

void ZavRenderer::drawOverlay(Tesk::Graphics* graphics, Tesk::Camera*) {
    Zav* zav = Zav::instance();
    Model* model = zav->getModel();
    const std::vector<MoviePlayer*>& players = model->getMoviePlayers();
    if (!players.empty()) {
        float scale = 1.0f;
        float xOffset = 0.0f;
        float yOffset = 0.0f;
        zav->getScreenMapping(&scale, &xOffset, &yOffset);
        // Both clocks are read once before the loop, so all movies of a frame are drawn for the
        // same moment.
        const float gameTime = zav->getGameTime();
        const float realTime = zav->getRealTime();
        for (MoviePlayer* player : players) {
            player->draw(graphics, player->usesRealClock() ? realTime : gameTime, scale, xOffset,
                         yOffset);
        }
    }
    // Later scenes cover earlier ones: movies are lowest, then the overlay scene, the game menu
    // and the island UI.
    if (Tesk::Scene* overlay = model->findOverlayScene()) {
        overlay->draw(graphics, true, -OVERLAY_DEPTH, OVERLAY_DEPTH);
    }
    if (model->isGameMenuShown() && model->getGameMenuScene() != nullptr) {
        model->getGameMenuScene()->draw(graphics, true, -OVERLAY_DEPTH, OVERLAY_DEPTH);
    }
    if (model->isIslandUiShown() && model->getIslandUiScene() != nullptr) {
        model->getIslandUiScene()->draw(graphics, true, -OVERLAY_DEPTH, OVERLAY_DEPTH);
    }
}

void ZavRenderer::updateLoadingScreen() {
    // Two updates for each call, so the screen moves on by two steps at a time. The test for empty
    // follows both, so a screen that runs empty in either step is reported in this same call.
    mLoadingScreen->update();
    mLoadingScreen->update();
    if (mLoadingScreen->isEmpty()) {
        // Taking the lock orders the flag before a waiter's test of it: a wait that has just
        // found the screen not empty is asleep before the signal, never after it.
        { std::lock_guard<std::mutex> lock(mLoadingMutex); }
        mLoadingFaded.notify_all();
    }
}

// Only changes the adding flag. Waiters are woken from updateLoadingScreen, so that must go on
// being called after this.
void ZavRenderer::endLoading() {
    mLoadingScreen->setAdding(false);
}

bool ZavRenderer::isLoadingScreenEmpty() const {
    return mLoadingScreen->isEmpty();
}

// Returns true once the screen is empty, at once if it already is, and false if the time runs out
// first. A wait of 0 just tests the present state. The calling thread sleeps here, so
// updateLoadingScreen has to run on another one. The condition is tested again after each wake-up,
// so a stray one does not end the wait early.
bool ZavRenderer::waitForEmptyLoadingScreen(int milliseconds) {
    std::unique_lock<std::mutex> lock(mLoadingMutex);
    return mLoadingFaded.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return mLoadingScreen->isEmpty(); });
}

// --- the level ---

void ZavRenderer::drawLevel(Tesk::Graphics* graphics, LevelModel* level, bool islandArrows,
                            bool levelArrows) {
    if (level == nullptr || level->getScene() == nullptr) {
        return;
    }
    Tesk::Scene* scene = level->getScene();
    Tesk::Camera* camera = scene->getCamera();
    // Any level above 0 turns on the exit mark and the physics view.
    const int debug = Zav::instance()->getDebugDrawLevel();
    const int width = graphics->getWidth();
    const int height = graphics->getHeight();
    const TeskLib::Rect& visible = level->getLetterboxRect();

    // Scenery behind, then the ground plane at depth 0 (fully transparent pixels leave the
    // depth buffer alone, so the scenery behind them still shows).
    graphics->setZEnabled(true);
    graphics->setZWriteEnabled(true);
    graphics->setZFunction(Tesk::Graphics::COMPARE_GREATER_EQUAL);
    // Scenery gets depth 0.4, the ground 0.2 and the shadows 0.3. The shadows' value lies between
    // the other two, so the depth test can tell scenery pixels from ground pixels; keep that order
    // when changing any of them.
    graphics->setZ(0.4f);
    scene->draw(graphics, false, -FAR_DEPTH, 0.0f);
    graphics->setZ(0.2f);
    graphics->setAlphaTestEnabled(true);
    // With this reference an alpha of 0 fails the test and an alpha of 1 already passes.
    graphics->setAlphaTestReference(1);
    graphics->setAlphaFunction(Tesk::Graphics::COMPARE_GREATER_EQUAL);
    scene->draw(graphics, true, 0.0f, 0.0f);

    graphics->setZFunction(Tesk::Graphics::COMPARE_LESS_EQUAL);
    graphics->setZEnabled(true);
    // Shadows test the depth but do not write it, so overlapping shadows do not mask each other.
    graphics->setZWriteEnabled(false);
    graphics->setZ(0.3f);
    drawShadows(graphics, level, camera);
    // From here on the test is off, and whatever is drawn later lies on top.
    graphics->setZEnabled(false);
    graphics->setZWriteEnabled(false);
    graphics->setAlphaTestEnabled(false);

    const int balls = level->getBallCount();
    for (int i = 0; i < balls; ++i) {
        NolpBall* ball = level->getBall(i);
        // Balls marked isbehindstrands go first, so the strands cover them. A ball without a type
        // is left for the later loop, and the two loops together draw each ball once.
        if (ball->getType() != nullptr && ball->getType()->isbehindstrands) {
            ball->draw(graphics, camera, 0.0f, 0.0f);
        }
    }
    for (int i = 0; i < level->getStrandCount(); ++i) {
        NolpStrand* strand = level->getStrand(i);
        if (BodyRenderer* renderer = strand->getRenderer()) {
            renderer->draw(graphics, camera, strand);
        }
    }
    for (int c = 0; c < LevelServices::NUM_CURSORS; ++c) {
        drawDetachmentStrand(graphics, level, camera, c);
    }
    // Balls with strands are drawn before those without, so a loose ball crossing the structure
    // stays visible in front of it.
    for (bool withStrands : {true, false}) {
        for (int i = 0; i < balls; ++i) {
            NolpBall* ball = level->getBall(i);
            if ((ball->getType() == nullptr || !ball->getType()->isbehindstrands) &&
                ball->hasStrands() == withStrands) {
                ball->draw(graphics, camera, 0.0f, 0.0f);
            }
        }
    }
    // Runs after all balls because it draws the hovered ball a second time, above its neighbours.
    for (int c = 0; c < LevelServices::NUM_CURSORS; ++c) {
        drawGrabMarker(graphics, level, camera, c);
    }
    if (debug > 0 && level->getExit() != nullptr) {
        const TeskLib::Vector2 exit = camera->worldToScreen(level->getExit()->getPosition(), 0.0f);
        graphics->setColor(EXIT_MARK_COLOR);
        // The square is 10 pixels wide and centred on the exit: for an exit at 400, 300 it covers
        // 395 to 405 across and 295 to 305 down.
        graphics->fillRect(int(exit.x) - 5, int(exit.y) - 5, 10, 10);
    }
    // Island arrows are drawn before the foreground, so scenery in front can cover them; the level
    // arrows below come after it and stay visible.
    if (islandArrows) {
        drawIslandArrows(graphics, level, camera);
    }
    scene->draw(graphics, false, 0.0f, FAR_DEPTH);
    if (levelArrows) {
        drawLevelArrows(graphics, camera);
    }
    // The top layer lies under the letterbox bars and is cut off by them, while the second top
    // layer is drawn after the bars and may reach over them.
    scene->drawTopLayer(graphics);
    // A bar may be 0 high; the lower one reaches one row past the screen.
    graphics->setColor(BAR_COLOR);
    // With a screen 600 high and a visible part from 60 to 540, the bars are 60 and 61 rows high.
    // With 0 to 600 they are 0 and 1.
    graphics->fillRect(0, 0, width, int(visible.top));
    graphics->fillRect(0, int(visible.bottom), width, height - int(visible.bottom) + 1);
    scene->drawSecondTopLayer(graphics);
    if (debug > 0) {
        drawPhysics(graphics, level);
    }
}

void ZavRenderer::drawShadows(Tesk::Graphics* graphics, LevelModel* level, Tesk::Camera* camera) {
    const float cameraScale = camera->getScale();
    for (int i = 0; i < level->getBallCount(); ++i) {
        NolpBall* ball = level->getBall(i);
        // The visibility test gets twice the nominal radius along with the centre, so a ball whose
        // centre is just past the edge can still have its shadow drawn.
        if (!camera->isOnScreen(ball->getPosition(), 0.0f, 2.0f * ball->getNominalRadius()) ||
            !ball->hasShadow() || ball->getShadowImage() == nullptr) {
            continue;
        }
        const bool additive = ball->getType() != nullptr && ball->getType()->shadowAdditive;
        if (additive) {
            graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_ADDITIVE);
        }
        // The shadow follows the ball's own size: a camera scale of 2 and a variance of 0.1 give
        // 2.2 before screenSize. It is drawn at 0 degrees and so does not turn with the ball.
        const float scale = BallArt::screenSize(cameraScale * (1.0f + ball->getSizeVariance()));
        drawImageAt(graphics, ball->getShadowImage(),
                    camera->worldToScreen(ball->getPosition(), 0.0f), scale, scale, 0.0f);
        if (additive) {
            // Set back at once, or the following shadows and the balls would be drawn additively
            // too.
            graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_NORMAL);
        }
    }
}

// Stretches one image between the pull point and the ball: its width becomes the thickness and its
// height the length of the strand.
void ZavRenderer::drawDetachmentStrand(Tesk::Graphics* graphics, LevelModel* level,
                                       Tesk::Camera* camera, int cursor) {
    DetachmentStrand* strand = level->getHand().getDetachmentStrand(cursor);
    if (strand == nullptr || strand->getImage() == nullptr || strand->getBall() == nullptr) {
        return;
    }
    Tesk::Image* image = strand->getImage();
    NolpBall* ball = strand->getBall();
    const TeskLib::Vector2 a = ball->getPosition();
    const TeskLib::Vector2 q = strand->getPullPoint();
    const BallTemplate* type = ball->getType();
    const float thickness =
        type != nullptr ? float(std::max(type->shapeWidth, type->shapeHeight)) : 0.0f;
    const float scale = camera->getScale();
    const TeskLib::Vector2 d = a - q;
    // The slope's angle; a vertical strand comes out as +-90 degrees.
    float angle = d.x != 0.0f ? std::atan(d.y / d.x) * 180.0f / PI : (d.y >= 0.0f ? 90.0f : -90.0f);
    // atan covers only half a turn, so a ball left of the pull point needs another 180 degrees.
    // For d of 10, 0 the angle is 0; for -10, 0 it becomes 180. The 90 taken off below accounts
    // for the image being upright: a strand straight along y comes out at 0 degrees and is not
    // turned.
    if (a.x < q.x) {
        angle += 180.0f;
    }
    // Placed at the middle of the strand, since drawImageAt centres the image on its point. At
    // camera scale 1 a strand 100 long with an image 50 high is stretched by 2.
    drawImageAt(graphics, image, camera->worldToScreen((a + q) * 0.5f, 0.0f),
                scale * thickness / float(image->getWidth()),
                scale * d.length() / float(image->getHeight()), angle - 90.0f);
}

void ZavRenderer::drawGrabMarker(Tesk::Graphics* graphics, LevelModel* level, Tesk::Camera* camera,
                                 int cursor) {
    NolpBall* ball = level->getHoveredBall(cursor);
    if (ball == nullptr) {
        // The hand's marker is updated even when nothing is drawn for this cursor.
        level->getHand().updateCursorMarker(cursor);
        return;
    }
    const BallTemplate* type = ball->getType();
    // A flingable ball that cannot be flung now gets neither the second draw nor a marker, and the
    // marker update is left out as well.
    if (type != nullptr && type->isFlingable() && !ball->canFling()) {
        return;
    }
    ball->draw(graphics, camera, 0.0f, 0.0f);
    // An enabled strand on the ball selects the detach marker; otherwise the drag marker is shown.
    Tesk::Image* marker =
        ball->hasEnabledStrand() ? ball->getMarkerDetachImage() : ball->getMarkerDragImage();
    // Tested after the ball's second draw, so disabled input hides the marker but the hovered ball
    // still lies on top.
    if (marker == nullptr || isInputDisabled()) {
        level->getHand().updateCursorMarker(cursor);
        return;
    }
    const bool hinge = isHingeDragged(ball);
    const bool dragging = ball->getState() == NolpBall::DRAGGING;
    const TeskLib::Vector2 mouse = mousePosition(cursor);
    TeskLib::Vector2 p;
    // A hinge-dragged ball shows the marker at the mouse until the drag starts, then at the point
    // where it is gripped. Other balls carry it at their centre, except while held for a fling,
    // when it follows the mouse.
    if (hinge) {
        p = dragging ? camera->worldToScreen(NolpCursor::grabPoint(ball), 0.0f) : mouse;
    } else {
        p = ball->isHeldForFling() ? mouse : camera->worldToScreen(ball->getPosition(), 0.0f);
    }
    const float scale =
        BallArt::screenSize(camera->getScale() * level->getHand().getCursorMarkerScale(cursor));
    // The turn depends on the time alone, so no angle is stored: at time 2 with a speed of 0.5 the
    // marker stands at 100 degrees.
    const float degrees =
        Tesk::Environment::instance()->getTime() * ball->getMarkerRotSpeed() * 100.0f;
    graphics->setColorizationEnabled(true);
    graphics->setColor(level->getCursorColor(cursor));
    drawImageAt(graphics, marker, p, scale, scale, degrees);
    // A dragged ball held back by a contact can lag behind the mouse. Once the gap is over 5
    // pixels a faint second marker shows where the mouse really is. While held for a fling the
    // first marker is already at the mouse, so the gap is 0 and no second one appears.
    if (dragging && !hinge && ball->getWorld() != nullptr && ball->isInContact() &&
        (mouse - p).length() > 5.0f) {
        graphics->setAlpha(0.3f);
        drawImageAt(graphics, marker, mouse, scale, scale, degrees);
    }
    graphics->setColorizationEnabled(false);
    level->getHand().updateCursorMarker(cursor);
}

// --- the maps' arrows ---

void ZavRenderer::bounce(float time, float frequency, float imageHeight, float bounce, float squash,
                         float* lift, float* verticalScale) {
    // The upper half of the sine lifts the arrow and the lower half squashes it. With an image 100
    // high, a bounce of 0.25 and a squash of 0.35, s = 1 gives a lift of -25, which is up on the
    // screen, and s = -1 a vertical scale of 0.65. At s = 0 both halves give lift 0 and scale 1,
    // so the motion has no jump.
    const float s = std::sin(time * frequency);
    if (s >= 0.0f) {
        *lift = -s * imageHeight * bounce;
        *verticalScale = 1.0f;
    } else {
        *lift = 0.0f;
        *verticalScale = 1.0f - squash * std::fabs(s);
    }
}

void ZavRenderer::drawBouncingArrow(Tesk::Graphics* graphics, Tesk::Image* image,
                                    Tesk::Camera* camera, const TeskLib::Vector2& position,
                                    float depth, float rotation, float frequency, float offset,
                                    float bounceHeight, float squash) {
    float lift = 0.0f;
    float verticalScale = 1.0f;
    // The phase comes from the game clock only, so arrows with the same frequency bounce in step.
    bounce(Zav::instance()->getGameTime(), frequency, float(image->getHeight()), bounceHeight,
           squash, &lift, &verticalScale);
    const TeskLib::Vector2 p = camera->worldToScreen(position, depth);
    graphics->pushTransform();
    // Puts the middle of the image's lower edge at the origin, so the squash in the next step
    // leaves the tip in place. The half is a whole number: 65 gives 32.
    graphics->preTranslate(0.0f, float(-(image->getHeight() / 2)));
    graphics->preScale(1.0f, verticalScale);
    // The lift and the gap to the target are applied after the squash and so are not shrunk by it.
    // The turn that follows swings the arrow, gap included, around the target.
    graphics->preTranslate(0.0f, lift - offset);
    graphics->preRotateDegrees(rotation);
    graphics->preTranslate(p.x, p.y);
    graphics->drawImage(image);
    graphics->popTransform();
}

void ZavRenderer::drawIslandArrows(Tesk::Graphics* graphics, LevelModel* level,
                                   Tesk::Camera* camera) {
    if (mIslandArrow == nullptr || !IslandFactory::exists()) {
        return;
    }
    PlayerProfile* profile = currentProfile();
    for (int i = 0; i < NUM_ISLANDS; ++i) {
        const Island* island = IslandFactory::instance()->getIsland(i);
        char id[24];
        // Scene objects are numbered from 1 and the islands from 0, so index 0 looks for
        // "island1".
        std::snprintf(id, sizeof id, "island%d", i + 1);
        Tesk::SceneObject* object = level->getScene()->find(id);
        if (island == nullptr || object == nullptr) {
            continue;
        }
        for (int k = 0; k < island->getLevelCount(); ++k) {
            const IslandLevelMarker* marker = island->getLevelAt(k);
            // Without a profile only the first island counts as open.
            const bool open = profile != nullptr ? isWaiting(profile, marker) : i == 0;
            if (open) {
                // Each island has its own direction, 60 degrees on from the last: -30 for the
                // first, -90 for the second and -270 for the fifth.
                drawBouncingArrow(graphics, mIslandArrow, camera, object->getPosition(), 0.0f,
                                  -30.0f - 60.0f * float(i), 5.0f, 25.0f, 0.25f, 0.35f);
            }
        }
    }
}

void ZavRenderer::drawLevelArrows(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    Model* model = Zav::instance()->getModel();
    PlayerProfile* profile = currentProfile();
    // drawLevel also asks for these arrows during ISLAND_MAP_UNLOCKING, but this state test leaves
    // them out until the map is in its normal state.
    if (mLevelArrow == nullptr || model->getState() != Model::ISLAND_MAP || profile == nullptr ||
        !IslandFactory::exists() || IslandFactory::instance()->getCurrentModel() == nullptr) {
        return;
    }
    LevelModel* islandLevel = model->getIslandLevel();
    Tesk::Scene* scene = islandLevel != nullptr ? islandLevel->getScene() : nullptr;
    if (scene == nullptr) {
        return;
    }
    for (const IslandLevelMarker* marker :
         IslandFactory::instance()->getCurrentModel()->getLevels()) {
        if (!isWaiting(profile, marker)) {
            continue;
        }
        // The island level's button of the entry.
        if (Tesk::SceneObject* button = scene->find("lb_" + marker->id)) {
            // Passes the button's own depth, so the arrow is projected like the button and stays
            // with it as the camera moves. An entry without a button in the scene gets no arrow.
            drawBouncingArrow(graphics, mLevelArrow, camera, button->getPosition(),
                              button->getDepth(), 0.0f, 10.0f, 20.0f, 0.2f, 0.2f);
        }
    }
}

// --- debug view and cursors ---

void ZavRenderer::drawPhysics(Tesk::Graphics* graphics, LevelModel* level) {
    if (!RendererFactory::exists()) {
        return;
    }
    GeometryRenderer* renderer = RendererFactory::instance()->getGeometryRenderer();
    // The level scene is known to exist here, but the tank scene may be null. Each is drawn
    // through its own camera, so the shapes line up with what that scene shows.
    for (Tesk::Scene* scene : {level->getScene(), level->getTankScene()}) {
        if (scene == nullptr || scene->getWorld() == nullptr) {
            continue;
        }
        PhysTesk::World* world = scene->getWorld();
        for (int i = 0; i < world->getBodyCount(); ++i) {
            renderer->draw(graphics, scene->getCamera(), world->getBody(i));
        }
    }
}

void ZavRenderer::drawCursors(Tesk::Graphics* graphics, LevelModel* level) {
    Model* model = Zav::instance()->getModel();
    Tesk::Environment* env = Tesk::Environment::instance();
    for (int i = 0; i < Tesk::Environment::NUM_MICE; ++i) {
        Tesk::Mouse* mouse = env->getMouse(i);
        NolpCursor* cursor = model->getCursor(i);
        NolpBall* held = level->getHeldBall(i);
        // A held ball replaces the cursor, so the cursor is left out while one is held. A
        // hinge-dragged ball is the exception: it can stay away from the mouse, and the cursor is
        // still drawn.
        if (mouse == nullptr || cursor == nullptr || !mouse->isInWindow() ||
            !mouse->isCursorVisible() || !mouse->isActive() ||
            (held != nullptr && !isHingeDragged(held))) {
            continue;
        }
        cursor->draw(graphics, model->getCamera());
    }
}

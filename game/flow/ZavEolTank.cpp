// The end-of-level tank merged into a level at its goal, its layout for the screen size, and the
// three-ball base of the tower levels.
#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/Sound.h"
#include "engine/lib/HeightBoundary.h"
#include "engine/lib/LogLine.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/core/Story.h"
#include "game/effects/LensFlare.h"
#include "game/effects/ParticleRandom.h"
#include "game/effects/SimpleParticleEffect.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"
#include "game/levels/Water.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "physics/Body.h"
#include "physics/Hinge.h"
#include "physics/RadialForceField.h"
#include "physics/World.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The parts of the "EOL" scene the tank cannot work without.
const char* const kRequiredParts[] = {"chainTopJoint", "buttonblock",        "flushForce",
                                      "tankNolp",      "submit_level_stats", "continue_button"};
// layoutEolTank pairs these names by index with its table of shapes: left wall, right wall, the
// flat floor plate, then the two tilted ones. Reordering the list, or changing its length, means
// changing that table and the loops that run to five as well.
const char* const kTankBodies[] = {"bigTankLeftWall", "bigTankRightWall", "bigTankBottom",
                                   "bigTankBottom1", "bigTankBottom2"};

// Replaces the world's joint `id` by a hinge between the same bodies anchored at `anchor`.
void replaceHinge(PhysTesk::World* world, PhysTesk::Joint* joint, const std::string& id,
                  const TeskLib::Vector2& anchor) {
    // Both bodies are read first because the old joint is deleted before its successor is made.
    // The new hinge is registered under the same id, so later lookups by that id find it.
    PhysTesk::Body* body0 = joint->getBody0();
    PhysTesk::Body* body1 = joint->getBody1();
    world->removeJoint(joint);
    delete joint;
    world->addJoint(new PhysTesk::Hinge(anchor, body0, body1), id.c_str());
}

// One id may name a scene object, a body, a joint or a force field, so a single list can cover
// parts of every kind. The scene's world is used unchecked: the caller has to rule out a null one
// first.
bool hasPart(Tesk::Scene* scene, const char* id) {
    PhysTesk::World* world = scene->getWorld();
    return scene->find(id) != nullptr || world->getBodyById(id) != nullptr ||
           world->getJointById(id) != nullptr || world->getForceFieldById(id) != nullptr;
}

} // namespace

// The ropes, hinges and button block are placed inside the separate "EOL" scene, which is merged
// into the level's tank scene only when ready. Every check comes before that merge, so an early
// return leaves the level's tank scene unchanged.
void Zav::buildEolTank() {
    Tesk::Environment* env = Tesk::Environment::instance();
    LevelModel* level = mModel->getCurrentLevelModel();
    Tesk::Scene* tank = level != nullptr ? level->getTankScene() : nullptr;
    if (tank == nullptr || tank->getWorld() == nullptr || !SceneFactory::exists()) {
        TeskLib::logLine(
            "WARNING: Zav::buildEolTank: the level has no tank scene; no tank built\n");
        return;
    }
    Tesk::Scene* eol = SceneFactory::instance()->getScene("EOL", "res/scenes");
    PhysTesk::World* world = eol->getWorld();
    // Checked up front because the chain joint, button block and flush force are used further down
    // without a null test. When the world itself is null, the first name in the list is the one
    // logged. The scene is given back to the factory on this path too.
    for (const char* id : kRequiredParts) {
        if (world == nullptr || !hasPart(eol, id)) {
            TeskLib::logLine(
                "ERROR: Zav::buildEolTank: the scene \"EOL\" has no \"%s\"; no tank built\n", id);
            SceneFactory::instance()->releaseScene(eol);
            return;
        }
    }

    // The division is in whole numbers, so the anchor's height moves in steps of 100 at multiples
    // of 800. A width of 1280 gives the screen point (1130, -50) and 1600 gives (1450, -150), each
    // before twice the UI inset is taken off y.
    const int width = env->getGraphics()->getWidth();
    const TeskLib::Vector2 anchor = tank->getCamera()->screenToWorld(
        TeskLib::Vector2(float(width - 150),
                         float(50 - 100 * (width / 800) - 2 * env->getUiInset())),
        0.0f);
    // Pairs rope0 with hinge0, rope1 with hinge1 and so on, up to the first number that lacks
    // either; pieces numbered after a gap would be left where they are. The buffer holds the
    // hinge's name by the time replaceHinge is called, and that is the id the new hinge takes.
    char id[32];
    for (int i = 0;; ++i) {
        std::snprintf(id, sizeof id, "rope%d", i);
        PhysTesk::Body* rope = world->getBodyById(id);
        std::snprintf(id, sizeof id, "hinge%d", i);
        PhysTesk::Joint* hinge = world->getJointById(id);
        if (rope == nullptr || hinge == nullptr) {
            break;
        }
        // Every rope piece starts at the same point, and the hinges alternate left and right of
        // it, so the chain begins folded up. With anchor.x at 100 and r at 0.5, hinge0 lies at
        // 84.5 and hinge1 at 115.5.
        rope->setPosition(anchor);
        const float side = i % 2 == 0 ? -1.0f : 1.0f;
        const float r = float(double(ParticleRandom::next()) / 2147483648.0);
        replaceHinge(world, hinge, id, TeskLib::Vector2(anchor.x + side * (15.0f + r), anchor.y));
    }
    replaceHinge(world, world->getJointById("chainTopJoint"), "chainTopJoint",
                 TeskLib::Vector2(anchor.x + 15.0f, anchor.y));
    world->getBodyById("buttonblock")->setPosition(anchor.x - 75.0f, anchor.y);
    world->getForceFieldById("flushForce")->setEnabled(false);

    // The order matters: layoutEolTank looks for "tankNolp" in the tank scene and returns at once
    // if it is absent, so the merge has to come first.
    tank->merge(eol);
    SceneFactory::instance()->releaseScene(eol);
    layoutEolTank();

    PlayerProfile* profile = PlayerProfileFactory::exists()
                                 ? PlayerProfileFactory::instance()->getCurrentProfile()
                                 : nullptr;
    // Shows the current profile's setting; without a profile the button starts untoggled.
    if (auto* submit = tank->findAs<Tesk::ButtonGizmo>("submit_level_stats")) {
        submit->setToggled(profile != nullptr && profile->isSubmitStatsOnline());
    }
    if (Tesk::SceneObject* button = tank->find("continue_button")) {
        LensFlare* flare = new LensFlare("", 1.5f, 0.8f, 600.0f, 10.0f, 0.0f);
        flare->setParent(button, true);
        tank->addObject(flare);
    }
    level->setTimeBugProbability(0.0f);
    // A sound the data lacks (or has not loaded) is skipped, never handed on.
    Tesk::ResourceManager* resources = env->getResourceManager();
    auto* cheer = resources != nullptr
                      ? dynamic_cast<Tesk::Sound*>(resources->findById("SOUND_GLOBAL_CHEER"))
                      : nullptr;
    if (cheer != nullptr && cheer->isLoaded()) {
        Tesk::Environment::playSound(cheer, false, 1.0f);
    } else {
        TeskLib::logLine(
            "WARNING: Zav::buildEolTank: no sound \"SOUND_GLOBAL_CHEER\"; not played\n");
    }
}

// Every position is worked out from the present screen size, and the rectangles and the liquid are
// replaced rather than added to, so the method can run again after the size changes.
void Zav::layoutEolTank() {
    LevelModel* level = mModel->getCurrentLevelModel();
    Tesk::Scene* tank = level != nullptr ? level->getTankScene() : nullptr;
    // Before the goal the tank scene holds no end-of-level tank: nothing to lay out.
    if (tank == nullptr || tank->getWorld() == nullptr ||
        tank->findAs<Water>("tankNolp") == nullptr) {
        return;
    }
    Tesk::Environment* env = Tesk::Environment::instance();
    Tesk::Graphics* graphics = env->getGraphics();
    PhysTesk::World* world = tank->getWorld();
    Tesk::Camera* camera = tank->getCamera();
    float scale = 1.0f;
    float xOffset = 0.0f;
    float yOffset = 0.0f;
    getScreenMapping(&scale, &xOffset, &yOffset);
    // Used only in the log line below; 1 stands in when the level has no scene.
    const float baseZoom =
        level->getScene() != nullptr ? level->getScene()->getCamera()->getBaseZoom() : 1.0f;
    const int width = graphics->getWidth();
    const int height = graphics->getHeight();
    const float xScale = float(width) / float(Tesk::Graphics::MIN_VIRTUAL_WIDTH);
    const float yScale = float(height) / float(Tesk::Graphics::VIRTUAL_HEIGHT);
    TeskLib::logLine("scale=%0.2f   xscale=%0.2f   yscale=%0.2f   baseZoom=%0.2f\n", double(scale),
                     double(xScale), double(yScale), double(baseZoom));

    const float cx = float(width / 2);
    const float cy = float(height / 2);
    auto world0 = [camera](float x, float y) {
        return camera->screenToWorld(TeskLib::Vector2(x, y), 0.0f);
    };
    // The inner faces of the glass, 115 x scale either side of the middle. A 1280 wide screen at
    // scale 1 has them at screen x 525 and 755.
    const TeskLib::Vector2 left = world0(cx - 115.0f * scale, cy);
    const TeskLib::Vector2 right = world0(cx + 115.0f * scale, cy);
    // The walls stand just outside the inner edges, which are world points already: half a
    // wall's width (60 x scale) out, so that their inner faces are the glass's at every screen
    // shape. The floor plate's top lies 160 x scale below the middle likewise. (Moved out by
    // 60 and 125 times x scale times y scale, the walls and the floor stood off the glass on a
    // wide screen, and the collected balls lay outside it.)
    const TeskLib::Vector2 leftWall(left.x - 60.0f * scale, left.y);
    const TeskLib::Vector2 rightWall(right.x + 60.0f * scale, right.y);
    // With a height of 600 and both scales 1, the plate's centre is at screen y 585 and half its
    // height, 125, puts the top at 460. The flush point is at 470. The table below then shifts
    // each plate slightly from this centre.
    const TeskLib::Vector2 floor = world0(cx, cy + 160.0f * scale + 125.0f * yScale);
    const TeskLib::Vector2 flush = world0(cx, cy + 170.0f * scale);

    PhysTesk::Body* bodies[5] = {};
    bool allThere = true;
    for (int i = 0; i < 5; ++i) {
        bodies[i] = world->getBodyById(kTankBodies[i]);
        allThere = allThere && bodies[i] != nullptr;
    }
    // All or nothing: one missing body leaves the others untouched. If the left wall itself is
    // missing, the step is passed over without a log line.
    if (bodies[0] != nullptr && !allThere) {
        TeskLib::logLine(
            "ERROR: Zav::layoutEolTank: the tank lacks one of its walls or floor plates; "
            "they are left as they are\n");
    } else if (allThere) {
        // Rows follow the order of kTankBodies. The last two plates share one centre, tilt in
        // opposite directions and have their contacts switched off.
        const struct {
            float width, height, x, y, angle;
            bool contacts;
        } shapes[5] = {
            {120.0f * scale, 800.0f * scale, leftWall.x, leftWall.y, 0.0f, true},
            {120.0f * scale, 800.0f * scale, rightWall.x, rightWall.y, 0.0f, true},
            {300.0f * scale / xScale, 250.0f * yScale, floor.x, floor.y + 10.0f * scale, 0.0f,
             true},
            {300.0f * scale, 250.0f * yScale, floor.x, floor.y - 30.0f * scale, -0.3f, false},
            {300.0f * scale, 250.0f * yScale, floor.x, floor.y - 30.0f * scale, 0.3f, false},
        };
        // Each body leaves the world before its geometry changes, and none returns until all five
        // are reshaped. Removing the old rectangle keeps repeated layouts from piling up shapes;
        // the count test covers a body that has none.
        for (int i = 0; i < 5; ++i) {
            PhysTesk::Body* body = bodies[i];
            world->remove(body);
            if (body->getGeomCount() > 0) {
                body->removeGeom(0);
            }
            body->addRectangleGeom(shapes[i].width, shapes[i].height, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
            body->setPosition(shapes[i].x, shapes[i].y);
            body->setRotation(shapes[i].angle);
            if (!shapes[i].contacts) {
                body->setContactsEnabled(false);
            }
        }
        for (PhysTesk::Body* body : bodies) {
            // The five were just taken out, so their slots are free; a refusal still must not
            // leave a body without an owner.
            if (!world->add(body)) {
                delete body;
            }
        }
    }

    // The new liquid is copied from the old one, so the old must live until that is done, and it
    // leaves the scene before it is deleted. Its surface starts flat at the flush point's height,
    // between the two inner faces. Pointers to the previous Water are invalid afterwards.
    Water* old = tank->findAs<Water>("tankNolp");
    Water* fresh = new Water(*old, TeskLib::HeightBoundary(7, flush.y, flush.y, left.x, right.x));
    tank->removeObject(old);
    delete old;
    tank->addObject(fresh);

    if (auto* field =
            dynamic_cast<PhysTesk::RadialForceField*>(world->getForceFieldById("flushForce"))) {
        field->setCentre(flush);
    }
    if (auto* gush = tank->findAs<SimpleParticleEffect>("nolpGush")) {
        gush->setPosition(world0(float(width / 2), 0.0f));
    }
    // With the camera off, this position is in screen pixels, unlike the world points given to the
    // gush and the flush handle. A 1280 by 800 screen puts it at (1150, 760).
    if (Tesk::SceneObject* submit = tank->find("submit_level_stats")) {
        submit->setUseCamera(false);
        submit->setPosition(float(width - 130), float(height - 40));
    }
    if (auto* handle = tank->findAs<Tesk::ButtonGizmo>("button_flush")) {
        handle->setPosition(world0(float(3 * width / 4), float(3 * height / 4)));
        handle->setScale(240.0f, 150.0f);
    }
}

// Does nothing for a null level or one that is not a LevelModel. The level's name, which decides
// the ball type, comes from the level factory; without a factory an empty name is passed on.
void Zav::seedTowerBase(LevelServices* level) {
    LevelModel* model = dynamic_cast<LevelModel*>(level);
    if (model == nullptr) {
        return;
    }
    const std::string name =
        LevelFactory::exists() ? LevelFactory::instance()->getLevelName(model) : std::string();
    model->seedTowerBase(Story::towerBaseBallType(name));
}

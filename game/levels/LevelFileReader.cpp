/*
 * Fills a level from the parsed XML of its file. The root's attributes set the level's switches
 * and numbers first; then the root's children are read in file order and turned into balls,
 * strands, cameras, an exit, effects and signs, which are handed to the level or its scene. Order
 * matters twice: strands take their collision setting from the root, and they find their balls in
 * a table filled as the balls are read, so a ball must come before the strands that name it. An
 * element lacking something essential is logged and dropped, and the rest of the file is still
 * read.
 */
#include "game/levels/LevelFileReader.h"

#include "engine/core/DataName.h"
#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SplitString.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TickableQueue.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/core/CameraMover.h"
#include "game/core/GameServices.h"
#include "game/core/LetterboxEnabler.h"
#include "game/core/LevelExit.h"
#include "game/core/MouseButtonEnabler.h"
#include "game/core/PanningEnabler.h"
#include "game/core/Pause.h"
#include "game/core/Pipe.h"
#include "game/effects/Effect.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/Fire.h"
#include "game/effects/ParticleRandom.h"
#include "game/levels/EndCriteriaCollision.h"
#include "game/levels/EndCriteriaHeight.h"
#include "game/levels/EndCriteriaMessage.h"
#include "game/levels/EndCriteriaNoGeom.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SignPost.h"
#include "physics/World.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <tinyxml.h>
#include <vector>

namespace {

const char* const kListDelimiters = ", ";

// A null element, a missing attribute and an empty list look the same to the caller, who only has
// to check the number of tokens.
std::vector<std::string> readList(const TiXmlElement* element, const char* name) {
    std::vector<std::string> tokens;
    const char* text = element != nullptr ? element->Attribute(name) : nullptr;
    if (text != nullptr) {
        Tesk::splitString(text, kListDelimiters, tokens);
    }
    return tokens;
}

// A number that is not finite as a float ("nan", "inf", 1e300) reads as the fallback: no
// position, zoom or radius of a level may poison the physics or the camera.
float toNumber(const char* text, float fallback) {
    // The fallback covers non-finite values only. Text that starts with no number reads as 0, and
    // anything after a leading number is ignored: "12px" gives 12.
    const float value = static_cast<float>(std::strtod(text, nullptr));
    return std::isfinite(value) ? value : fallback;
}

// List entries have no default of their own, so a non-finite one becomes 0.
float toNumber(const std::string& text) {
    return toNumber(text.c_str(), 0.0f);
}

// Reads base 10 up to the first character that does not fit: "12abc" gives 12, "0x10" gives 0, and
// text without digits gives 0.
int toInteger(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Accepting a null element lets the root be read without a document. The returned text belongs to
// the element and lasts only as long as it does.
const char* text(const TiXmlElement* element, const char* name) {
    return element != nullptr ? element->Attribute(name) : nullptr;
}

Tesk::Environment* env() {
    return Tesk::Environment::instance();
}

} // namespace

// The level is borrowed and must outlive the reading. Use one reader per file, since the ball
// table and the refusal counts build up across elements; restarting matters only to readCamera.
LevelFileReader::LevelFileReader(const std::string& levelName, const std::string& fileName,
                                 LevelModel* level, bool restarting)
    : mLevelName(levelName), mFileName(fileName), mLevel(level), mRestarting(restarting) {
}

void LevelFileReader::warn(const TiXmlElement* element, const char* what) const {
    TeskLib::logLine("WARNING: level file \"%s\": element <%s> (line %d): %s\n", mFileName.c_str(),
                     element != nullptr ? element->Value() : "",
                     element != nullptr ? element->Row() : 0, what);
}

// --- value conventions ---

bool LevelFileReader::readBool(const TiXmlElement* element, const char* name, bool fallback) {
    // Only the exact lower-case "true" counts. "True", "1" and "yes" all read as false, even where
    // the fallback is true.
    const char* value = text(element, name);
    return value == nullptr ? fallback : std::string(value) == "true";
}

float LevelFileReader::readNumber(const TiXmlElement* element, const char* name, float fallback) {
    // The fallback stands in for a missing or non-finite attribute, not for unreadable text:
    // snap="abc" gives 0, not the default 75.
    const char* value = text(element, name);
    return value == nullptr ? fallback : toNumber(value, fallback);
}

// Unreadable text gives 0, not the fallback: ballsrequired="x" requires 0 balls, while leaving the
// attribute out requires 1.
int LevelFileReader::readInteger(const TiXmlElement* element, const char* name, int fallback) {
    const char* value = text(element, name);
    return value == nullptr ? fallback : static_cast<int>(std::strtol(value, nullptr, 10));
}

// With fewer than three components the output is left untouched, so callers preset it to their
// default; components past the third are ignored. Components 255, 126 and 0 give 0xFFFF7E00.
bool LevelFileReader::readColour(const TiXmlElement* element, const char* name, uint32_t* colour) {
    const std::vector<std::string> tokens = readList(element, name);
    if (tokens.size() < 3) {
        return false;
    }
    // Each component or-ed into its place unclamped: 300 red spills into the (opaque) alpha.
    const uint32_t r = static_cast<uint32_t>(toInteger(tokens[0]));
    const uint32_t g = static_cast<uint32_t>(toInteger(tokens[1]));
    const uint32_t b = static_cast<uint32_t>(toInteger(tokens[2]));
    *colour = 0xFF000000u | (r << 16) | (g << 8) | b;
    return true;
}

// Level files give angles in degrees while balls and signs are handed radians: 90 becomes about
// 1.5708.
float LevelFileReader::degreesToRadians(float degrees) {
    return degrees * 3.1415927f / 180.0f;
}

// Writes both outputs or neither. Only the number of tokens decides success: an unreadable one
// counts as 0, and tokens past the second are ignored.
bool LevelFileReader::readPair(const TiXmlElement* element, const char* name, float* x, float* y) {
    const std::vector<std::string> tokens = readList(element, name);
    if (tokens.size() < 2) {
        return false;
    }
    *x = toNumber(tokens[0]);
    *y = toNumber(tokens[1]);
    return true;
}

// --- root ---

void LevelFileReader::readRootAttributes(const TiXmlElement* root) {
    // The root may be null: each read below then yields its default, which is how parseLevelText
    // sets up a level whose text is not a level file.
    Tesk::Scene* scene = mLevel->getScene();
    if (scene != nullptr) {
        scene->setExtentsValid(readBool(root, "autobounds", false));
    }
    mLevel->setStrandGeometry(readBool(root, "strandgeom", false));
    mLevel->setLetterboxLocked(readBool(root, "letterboxed", false));
    mLevel->setTimeBugProbability(readNumber(root, "timebugprobability", 0.33f));
    mLevel->setAllowSkip(readBool(root, "allowskip", true));
    mLevel->setTextEffectsEnabled(readBool(root, "texteffects", true));
    static const uint32_t kCursorColours[LevelModel::NUM_CURSORS] = {0xFFFFFFFFu, 0xFFFF7E00u,
                                                                     0xFF06FF00u, 0xFFB700FFu};
    // Defaults go in for all cursors first, so a missing or too short colour attribute below
    // simply leaves its cursor's default standing.
    for (int cursor = 0; cursor < LevelModel::NUM_CURSORS; ++cursor) {
        mLevel->setCursorColor(cursor, kCursorColours[cursor]);
    }
    for (int cursor = 0; cursor < LevelModel::NUM_CURSORS; ++cursor) {
        // Attribute names count from one: cursor 0 reads "cursor1color".
        const std::string name = "cursor" + std::to_string(cursor + 1) + "color";
        uint32_t colour = 0;
        if (readColour(root, name.c_str(), &colour)) {
            mLevel->setCursorColor(cursor, colour);
        }
    }
    // Set only when the attribute is there, so the level otherwise keeps the retry time it was
    // built with.
    if (text(root, "retrytime") != nullptr) {
        mLevel->setRetryTime(readNumber(root, "retrytime", 0.0f));
    }
    // The result of readColour is ignored on purpose: on failure the preset opaque white remains.
    uint32_t textColour = 0xFFFFFFFFu;
    readColour(root, "textcolor", &textColour);
    mLevel->setTextColor(textColour);
    // Only one end of the zoom range comes from the file; FLT_MAX leaves the other practically
    // unlimited. Without the attribute the camera's own limits stay.
    if (text(root, "zoomoutlimit") != nullptr && scene != nullptr &&
        scene->getCamera() != nullptr) {
        scene->getCamera()->setZoomLimits(readNumber(root, "zoomoutlimit", 0.0f), FLT_MAX);
    }
    mLevel->setVisualDebug(readBool(root, "visualdebug", false));
    // The draw level lives in the shared game services, so 0 is written as well; otherwise the
    // setting of an earlier debug level would carry over into this one.
    if (GameServices::exists()) {
        GameServices::instance()->setDebugDrawLevel(mLevel->getVisualDebug() ? 1 : 0);
    }
    mLevel->setBallsRequired(readInteger(root, "ballsrequired", 1));
    mLevel->setSnap(readNumber(root, "snap", 75.0f));
}

void LevelFileReader::readChildren(const TiXmlElement* root) {
    Tesk::Scene* scene = mLevel->getScene();
    // Names are matched exactly, with case. An element whose name matches no branch is passed over
    // without a warning.
    for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        const std::string name = element->Value();
        if (name == "camera") {
            Camera camera = readCamera(element);
            // Without graphics the smallest virtual screen stands in, so a camera can still be
            // chosen.
            float width = float(Tesk::Graphics::MIN_VIRTUAL_WIDTH);
            float height = float(Tesk::Graphics::VIRTUAL_HEIGHT);
            if (env()->getGraphics() != nullptr) {
                width = float(env()->getGraphics()->getWidth());
                height = float(env()->getGraphics()->getHeight());
            }
            // The ratio is compared with 1.3666667: 1920 by 1080 (1.78) is wide, 1024 by 768
            // (1.33) is not. A camera that suits both shapes is used on either, and a later
            // matching camera sets the same values again.
            const bool wide = LevelFactory::isWideScreen(width, height);
            if ((wide && camera.wide) || (!wide && camera.normal)) {
                mLevel->setIntroCamera(camera.script);
                if (scene != nullptr && scene->getCamera() != nullptr) {
                    scene->getCamera()->setZoom(camera.startZoom);
                }
                mLevel->setCameraStart(camera.startX, camera.startY);
                mLevel->setViewZoom(camera.viewZoom);
                if (scene != nullptr) {
                    scene->updateCamera(true);
                }
            } else {
                // readCamera builds its script before the screen shape is checked, and the caller
                // owns it. The chosen one goes to the level; this one has no other owner.
                delete camera.script;
            }
        } else if (name == "BallInstance") {
            NolpBall* ball = readBallInstance(element);
            // Null means the reader has already logged or counted the refusal.
            if (ball != nullptr) {
                mLevel->addBall(ball);
            }
        } else if (name == "Strand") {
            NolpStrand* strand = readStrand(element);
            if (strand != nullptr) {
                // Must come before addStrand, which deletes a strand the world refuses: the
                // pointer may be dead after that call.
                strand->setSolid(mLevel->getStrandGeometry());
                mLevel->addStrand(strand);
            }
        } else if (name == "levelexit") {
            readLevelExit(element);
        } else if (name == "targetheight") {
            // The missing attribute is tested because the default of 0 would pass for a real
            // height and add a goal the file did not ask for.
            if (text(element, "y") == nullptr) {
                warn(element, "no y");
                continue;
            }
            mLevel->addEndCriteria(new EndCriteriaHeight(readNumber(element, "y", 0.0f)));
        } else if (name == "endonnogeom") {
            mLevel->addEndCriteria(new EndCriteriaNoGeom());
        } else if (name == "endonmessage") {
            if (text(element, "id") == nullptr) {
                warn(element, "no id");
                continue;
            }
            mLevel->addEndCriteria(
                new EndCriteriaMessage(text(element, "id"), readNumber(element, "delay", 0.0f)));
        } else if (name == "endoncollision") {
            if (text(element, "id1") == nullptr || text(element, "id2") == nullptr) {
                warn(element, "no id1 or id2");
                continue;
            }
            mLevel->addEndCriteria(new EndCriteriaCollision(
                text(element, "id1"), text(element, "id2"), readNumber(element, "delay", 0.0f)));
        } else if (name == "music") {
            if (text(element, "id") != nullptr) {
                mLevel->setMusicId(text(element, "id"));
            }
        } else if (name == "loopsound") {
            if (text(element, "id") == nullptr) {
                warn(element, "no id");
                continue;
            }
            Tesk::ResourceManager* resources = env()->getResourceManager();
            const std::string id = text(element, "id");
            Tesk::Sound* sound = resources != nullptr ? resources->findLoadedSound(id) : nullptr;
            if (sound == nullptr) {
                const std::string what =
                    "no loaded sound \"" + Tesk::nameForLog(id) + "\"; the level plays without it";
                warn(element, what.c_str());
            }
            // Reached with null too, since an unloaded sound only warns: the level is then told to
            // have no loop sound.
            mLevel->setLoopSound(sound);
        } else if (name == "particles") {
            const char* id = text(element, "id");
            EffectsFactory* effects =
                EffectsFactory::exists() ? EffectsFactory::instance() : nullptr;
            // Tested left to right, so hasTemplate and createEffect run only with an id and a
            // factory. All three failures end in the same warning below.
            Effect* effect =
                id != nullptr && effects != nullptr && effects->hasTemplate(id)
                    ? effects->createEffect("", id, readNumber(element, "depth", 0.001f))
                    : nullptr;
            if (effect == nullptr) {
                warn(element, "no such effect");
                continue;
            }
            if (scene != nullptr) {
                scene->addObject(effect);
            } else {
                // The scene would have taken the effect over; without one nothing else owns it.
                delete effect;
            }
        } else if (name == "fire") {
            const char* particles = text(element, "particles");
            // No attribute is required: a bare element makes a fire of radius 50 at (0, 0) with
            // depth 0.
            Fire* fire =
                new Fire("", particles != nullptr ? particles : "",
                         readNumber(element, "radius", 50.0f), readNumber(element, "depth", 0.0f));
            fire->setPosition(readNumber(element, "x", 0.0f), readNumber(element, "y", 0.0f));
            mLevel->addFire(fire);
        } else if (name == "pipe") {
            Pipe* pipe = readPipe(element);
            if (pipe == nullptr) {
                continue;
            }
            // readPipe has already dropped a pipe with too few vertices, so a malformed first pipe
            // leaves the place to the next good one.
            if (mLevel->getPipe() == nullptr) {
                mLevel->setPipe(pipe);
            } else {
                delete pipe; // only the first pipe counts
            }
        } else if (name == "signpost") {
            Tesk::SceneObject* sign = readSignPost(element);
            if (sign != nullptr && scene != nullptr) {
                scene->addObject(sign);
            } else {
                // Covers a failed read as well as a missing scene; deleting null does nothing.
                delete sign;
            }
        }
    }
    // Refusals for lack of room are only counted while reading and reported once here, so an
    // oversized file gives one line instead of one per element.
    if (mBallsRefused > 0 || mStrandsRefused > 0) {
        TeskLib::logLine(
            "WARNING: level file \"%s\": the world holds at most %d bodies; %d balls and "
            "%d strands left out\n",
            mFileName.c_str(), PhysTesk::World::MAX_BODIES, mBallsRefused, mStrandsRefused);
    }
}

bool LevelFileReader::worldHasRoom() {
    // A level without a scene or a world has no limit. The count is read afresh for each ball and
    // strand: at MAX_BODIES - 1 one more is let in, at MAX_BODIES none.
    Tesk::Scene* scene = mLevel->getScene();
    PhysTesk::World* world = scene != nullptr ? scene->getWorld() : nullptr;
    return world == nullptr || world->getBodyCount() < PhysTesk::World::MAX_BODIES;
}

// --- elements ---

LevelFileReader::Camera LevelFileReader::readCamera(const TiXmlElement* element) {
    Camera camera;
    // Each known aspect rules out the other screen shape. Without an aspect, or with another word,
    // neither shape is ruled out.
    const char* aspect = text(element, "aspect");
    if (aspect != nullptr) {
        if (env()->compareIgnoreCase(aspect, "widescreen") == 0) {
            camera.normal = false;
        } else if (env()->compareIgnoreCase(aspect, "normal") == 0) {
            camera.wide = false;
        }
    }
    float endX = 0.0f, endY = 0.0f;
    if (readPair(element, "endpos", &endX, &endY)) {
        mLevel->setCameraEnd(TeskLib::Vector2(endX, endY), readNumber(element, "endzoom", 1.0f));
    }
    // The script is built even when restarting, but then holds only the opening and closing steps.
    // camera.steps records a name for each queued step, in the same order.
    auto* script = new TeskLib::TickableQueue(false);
    appendIntroStart(camera, script);
    bool first = true;
    for (const TiXmlElement* poi = element->FirstChildElement("poi"); poi != nullptr;
         poi = poi->NextSiblingElement("poi")) {
        float x = 0.0f, y = 0.0f;
        if (!readPair(poi, "pos", &x, &y)) {
            warn(poi, "pos needs two numbers");
            continue;
        }
        const float travel = readNumber(poi, "traveltime", 0.0f);
        const float pause = readNumber(poi, "pause", 0.0f);
        const float zoom = readNumber(poi, "zoom", 1.0f);
        // A startZoom below zero means none has been chosen yet, so a normal load keeps the first
        // poi's zoom. When restarting, each poi overwrites the last: zooms of 1, 2 and 0.5 start
        // the level at 0.5, where the flight would have ended.
        if (camera.startZoom < 0.0f || mRestarting) {
            camera.startZoom = zoom;
        }
        // Overwritten by each valid poi, so the last one decides the view zoom in both modes.
        camera.viewZoom = zoom;
        if (first || mRestarting) {
            camera.startX = x;
            camera.startY = y;
        }
        // Cleared only here, past the position check: a skipped poi does not count as the first.
        first = false;
        if (!mRestarting) {
            appendCameraMove(camera, script, x, y, travel, zoom);
            if (pause > 0.0f) {
                script->add(new Pause(pause));
                camera.steps.push_back("pause");
            }
        }
    }
    appendIntroEnd(camera, script);
    camera.script = script;
    return camera;
}

NolpBall* LevelFileReader::readBallInstance(const TiXmlElement* element) {
    const char* type = text(element, "type");
    const char* id = text(element, "id");
    if (type == nullptr || id == nullptr) {
        warn(element, "needs type and id");
        return nullptr;
    }
    // Checked before the ball is made, so a full world costs only a count and leaves nothing to
    // delete.
    if (!worldHasRoom()) {
        ++mBallsRefused;
        return nullptr;
    }
    NolpBall* ball = BallFactory::exists() ? BallFactory::instance()->createBall(type) : nullptr;
    if (ball == nullptr) {
        warn(element, "no such ball type");
        return nullptr;
    }
    ball->setPosition(readNumber(element, "x", 0.0f), readNumber(element, "y", 0.0f));
    // Without an angle the ball keeps the rotation the factory gave it.
    if (text(element, "angle") != nullptr) {
        ball->setRotation(degreesToRadians(readNumber(element, "angle", 0.0f)));
    }
    ball->setDiscovered(readBool(element, "discovered", true));
    // The table only borrows the ball. A repeated id points to the later ball from here on: both
    // balls join the level, but strands read afterwards attach to the later one.
    mBallTable[id] = ball;
    return ball;
}

NolpStrand* LevelFileReader::readStrand(const TiXmlElement* element) {
    const char* id1 = text(element, "gb1");
    const char* id2 = text(element, "gb2");
    if (id1 == nullptr || id2 == nullptr) {
        warn(element, "needs gb1 and gb2");
        return nullptr;
    }
    // Comes before the balls are touched, so a strand refused for lack of room leaves their states
    // unchanged.
    if (!worldHasRoom()) {
        ++mStrandsRefused;
        return nullptr;
    }
    auto it1 = mBallTable.find(id1);
    auto it2 = mBallTable.find(id2);
    NolpBall* first = it1 != mBallTable.end() ? it1->second : nullptr;
    NolpBall* second = it2 != mBallTable.end() ? it2->second : nullptr;
    // Each ball that is found becomes ATTACHED, even if the strand is then dropped because its
    // partner is missing or no type defines a strand.
    if (first != nullptr) {
        first->setState(NolpBall::ATTACHED);
    }
    if (second == nullptr) {
        warn(element, "no ball of id gb2");
        return nullptr;
    }
    second->setState(NolpBall::ATTACHED);
    if (first == nullptr) {
        warn(element, "no ball of id gb1");
        return nullptr;
    }
    if (first == second) {
        warn(element, "a strand needs two balls");
        return nullptr;
    }
    const BallTemplate* definition = nullptr;
    // The type of gb2 goes first and gb1 is asked only when gb2 defines no strand. If both define
    // one, swapping gb1 and gb2 in the file changes which definition the strand uses.
    if (second->getType()->hasStrand()) {
        definition = second->getType();
    } else if (first->getType()->hasStrand()) {
        definition = first->getType();
    }
    if (definition == nullptr) {
        warn(element, "neither ball type defines a strand");
        return nullptr;
    }
    return new NolpStrand(definition, first, second);
}

void LevelFileReader::readLevelExit(const TiXmlElement* element) {
    // Read as a list and not through readPair, because the position is cut to whole numbers.
    // Unlike a pipe, each valid exit is passed to the level, not just the first.
    const std::vector<std::string> pos = readList(element, "pos");
    if (pos.size() < 2) {
        warn(element, "pos needs two numbers");
        return;
    }
    // Integers as the file gives them: 120.7 reads as 120.
    auto* exit = new LevelExit(float(toInteger(pos[0])), float(toInteger(pos[1])),
                               readNumber(element, "radius", 0.0f));
    if (text(element, "filter") != nullptr) {
        exit->setFilter(text(element, "filter"));
    }
    mLevel->setExit(exit, false);
}

Pipe* LevelFileReader::readPipe(const TiXmlElement* element) {
    const char* type = text(element, "type");
    auto* pipe = new Pipe(type != nullptr ? type : "NORMAL");
    for (const TiXmlElement* vertex = element->FirstChildElement(); vertex != nullptr;
         vertex = vertex->NextSiblingElement()) {
        if (std::string(vertex->Value()) == "Vertex") {
            pipe->addVertex(
                TeskLib::Vector2(readNumber(vertex, "x", 0.0f), readNumber(vertex, "y", 0.0f)));
        }
    }
    // Child elements other than "Vertex" are ignored and do not count. A vertex missing a
    // coordinate does count, with 0 in its place.
    if (pipe->getVertexCount() < 2) {
        warn(element, "a pipe needs two vertices");
        delete pipe;
        return nullptr;
    }
    return pipe;
}

void LevelFileReader::appendIntroStart(Camera& camera, TeskLib::TickableQueue* script) {
    // Takes control from the player for the flight: buttons, panning, then letterbox.
    // appendIntroEnd must undo each of these, so a step added here needs its counterpart there.
    for (int mouse = 0; mouse < LevelModel::NUM_CURSORS; ++mouse) {
        script->add(new MouseButtonEnabler(env()->getMouse(mouse), false));
        camera.steps.push_back("buttons-off");
    }
    script->add(new PanningEnabler(false));
    camera.steps.push_back("panning-off");
    script->add(new LetterboxEnabler(true, true));
    camera.steps.push_back("letterbox-on");
}

void LevelFileReader::appendCameraMove(Camera& camera, TeskLib::TickableQueue* script, float x,
                                       float y, float travelTime, float zoom) {
    // The step and its name are added together, here and in the other append methods, so that
    // camera.steps stays in line with the script.
    script->add(new CameraMover(mLevel->getScene(), x, y, travelTime, zoom));
    camera.steps.push_back("move");
}

void LevelFileReader::appendIntroEnd(Camera& camera, TeskLib::TickableQueue* script) {
    // Undoes appendIntroStart in reverse order. It is added on a restart as well; without it the
    // buttons and panning would stay switched off.
    script->add(new LetterboxEnabler(false, false));
    camera.steps.push_back("letterbox-off");
    script->add(new PanningEnabler(true));
    camera.steps.push_back("panning-on");
    for (int mouse = 0; mouse < LevelModel::NUM_CURSORS; ++mouse) {
        script->add(new MouseButtonEnabler(env()->getMouse(mouse), true));
        camera.steps.push_back("buttons-on");
    }
}

Tesk::SceneObject* LevelFileReader::readSignPost(const TiXmlElement* element) {
    const char* imageId = text(element, "image");
    const char* textId = text(element, "text");
    if (imageId == nullptr || textId == nullptr) {
        warn(element, "needs image and text");
        return nullptr;
    }
    Tesk::ResourceManager* resources = env()->getResourceManager();
    // The text is essential and its absence drops the sign, while a missing image further down
    // only warns. This check also guards the getString call below.
    if (resources == nullptr || !resources->hasString(textId)) {
        warn(element, "no such text");
        return nullptr;
    }
    const float depth = readNumber(element, "depth", 0.0f);
    const float rotation = degreesToRadians(readNumber(element, "rotation", 0.0f));
    const float scaleX = readNumber(element, "scalex", 1.0f);
    const float scaleY = readNumber(element, "scaley", 1.0f);
    // The low byte of alpha * 255, truncated (an alpha of 2 wraps as the file's author saw it).
    uint8_t alpha = 255;
    if (text(element, "alpha") != nullptr) {
        // An alpha of 0.5 gives 127.5 and is stored as 127; an alpha of 2 gives 510, whose low
        // byte is 254.
        const float scaled = readNumber(element, "alpha", 1.0f) * 255.0f;
        // Converting a float outside the int32 range is undefined in C++, so such a value becomes
        // 0. This also catches a huge alpha that overflows to infinity in the multiplication.
        const bool fits = scaled > -2147483648.0f && scaled < 2147483648.0f;
        alpha =
            static_cast<uint8_t>(static_cast<uint32_t>(fits ? static_cast<int32_t>(scaled) : 0));
    }
    uint32_t colour = 0xFFFFFFFFu;
    readColour(element, "colorize", &colour);
    const char* particles = text(element, "particles");
    char id[32];
    // The prefix and the longest 32-bit number take 19 characters, which fits the buffer with room
    // for the terminator.
    env()->sprintf(id, sizeof(id), "signpost%d", ParticleRandom::next());
    Tesk::Image* image = resources->findLoadedImage(imageId);
    if (image == nullptr) {
        const std::string what =
            "no loaded image \"" + Tesk::nameForLog(imageId) + "\"; the sign is drawn without it";
        warn(element, what.c_str());
    }
    auto* sign = new SignPost(id, image, alpha, static_cast<int32_t>(colour),
                              resources->getString(textId), depth, rotation, scaleX, scaleY,
                              particles != nullptr ? particles : SignPost::DEFAULT_PARTICLES,
                              readBool(element, "pulse", true));
    sign->setPosition(readNumber(element, "x", 0.0f), readNumber(element, "y", 0.0f));
    return sign;
}

// The game model's world map and island map interface: the island and corporation buttons, the
// badges, the island interface's layout, the level buttons, the title display and the island
// map camera.
#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/TickableQueue.h"
#include "engine/lib/TickableSet.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/ButtonGroup.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/core/MessageSender.h"
#include "game/core/Story.h"
#include "game/effects/ImageDrawable.h"
#include "game/flow/LevelButtonUpdater.h"
#include "game/flow/Model.h"
#include "game/flow/ScreenDialogs.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/TextEffect.h"
#include "game/meta/Island.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/IslandModel.h"
#include "game/meta/PlayerProfile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
const char* const LEVEL_BUTTON_PREFIX = "lb_";

// The band of the world map that its islands, the tower and the buttons keep free for the title
// display of what the pointer rests on (MapWorldView.scene), in world units, y up: right of the
// tower, left of the right column of islands, under the top row and over the bottom one. The
// view always shows the world from y 0 to 600 and at least from x -400 to 400, so the band is
// on the screen at every size.
constexpr float NAME_BAND_LEFT = -192.0f;
constexpr float NAME_BAND_RIGHT = 120.0f;
constexpr float NAME_BAND_TOP = 388.0f;
constexpr float NAME_BAND_BOTTOM = 196.0f;
// The description's size against the title font's, the least the title is shrunk to (both times
// the display scale), and the room between the two, in world units.
constexpr float NAME_DESCRIPTION_SCALE = 0.5f;
constexpr float NAME_TITLE_LEAST = 0.6f;
constexpr float NAME_LINE_GAP = 6.0f;

Tesk::Scene* sceneOf(const LevelModel* level) {
    return level != nullptr ? level->getScene() : nullptr;
}

template <class T> T* findIn(Tesk::Scene* scene, const std::string& id) {
    return scene != nullptr ? scene->findAs<T>(id) : nullptr;
}

void show(Tesk::SceneObject* object, bool visible) {
    if (object != nullptr) {
        object->setVisible(visible);
    }
}

void enable(Tesk::ButtonGizmo* button, bool enabled) {
    if (button != nullptr) {
        button->setEnabled(enabled);
    }
}

// The count is the only argument the label's text takes ({0}); the text itself is never used
// as a format.
void setCount(Tesk::LabelGizmo* label, int count) {
    if (label == nullptr) {
        return;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", count);
    label->setArgument(0, Tesk::UString(digits));
}

Tesk::UString text(const std::string& id) {
    Tesk::ResourceManager* resources = Tesk::Environment::instance()->getResourceManager();
    if (resources == nullptr || !resources->hasString(id)) {
        return Tesk::UString(id.c_str());
    }
    return resources->getString(id);
}
} // namespace

int Model::updateWorldButtons(bool apply) {
    Tesk::Scene* scene = sceneOf(mWorldLevel.get());
    show(findIn<Tesk::SceneObject>(scene, "island6"), false);
    PlayerProfile* profile = currentProfile();
    int result = 0;
    for (int i = 0; i < IslandFactory::ISLAND_COUNT; ++i) {
        auto* button = findIn<Tesk::ButtonGizmo>(scene, "island" + std::to_string(i + 1));
        if (button != nullptr) {
            button->setPickableWhenDisabled(true);
            if (apply) {
                button->setEnabled(false);
            }
        }
        const Island* island =
            IslandFactory::exists() ? IslandFactory::instance()->getIsland(i) : nullptr;
        if (island == nullptr || island->getLevelCount() == 0) {
            continue;
        }
        if (profile == nullptr) {
            if (i == 0 && apply) {
                enable(button, true);
            }
        } else if (profile->isLevelUnlocked(island->getLevelAt(0), nullptr)) {
            result = i;
            if (apply) {
                enable(button, true);
            }
        }
    }
    if (!apply) {
        return result;
    }
    auto* intact = findIn<Tesk::ButtonGizmo>(scene, "zavcorp_intact");
    auto* threeD = findIn<Tesk::ButtonGizmo>(scene, "zavcorp_3d");
    auto* destroyed = findIn<Tesk::ButtonGizmo>(scene, "zavcorp_destroyed");
    // The chapter is the last unlocked island's number: result is that island's index.
    const int chapter = result + 1;
    bool intactShown = true;
    bool intactEnabled = false;
    bool threeDOn = false;
    bool destroyedOn = false;
    if (profile != nullptr) {
        const bool isDestroyed = profile->isCorporationDestroyed();
        if (!isDestroyed && chapter <= 3) {
            intactEnabled = profile->isCorporationUnlocked();
        } else {
            intactShown = false;
            threeDOn = chapter == 4;
            destroyedOn = isDestroyed;
        }
    }
    show(intact, intactShown);
    enable(intact, intactEnabled);
    if (intact != nullptr) {
        intact->setPickableWhenDisabled(true);
    }
    show(threeD, threeDOn);
    enable(threeD, threeDOn);
    show(destroyed, destroyedOn);
    enable(destroyed, destroyedOn);
    // The mail icon leads to the tower too; it shows only while the mail waits.
    for (const char* id : {"quit", "credits", "newmail"}) {
        enable(findIn<Tesk::ButtonGizmo>(scene, id), true);
    }
    return result;
}

void Model::disableWorldButtons() {
    Tesk::Scene* scene = sceneOf(mWorldLevel.get());
    for (int i = 1; i <= IslandFactory::ISLAND_COUNT; ++i) {
        enable(findIn<Tesk::ButtonGizmo>(scene, "island" + std::to_string(i)), false);
    }
    for (const char* id :
         {"zavcorp_intact", "zavcorp_3d", "zavcorp_destroyed", "credits", "quit", "newmail"}) {
        enable(findIn<Tesk::ButtonGizmo>(scene, id), false);
    }
}

void Model::setMainButtonsEnabled(bool on) {
    Tesk::Scene* scene = sceneOf(mWorldLevel.get());
    if (auto* group = findIn<Tesk::ButtonGroup>(scene, "mainbuttongroup")) {
        group->setEnabled(on);
    }
    show(findIn<Tesk::SceneObject>(scene, "boringmenugroup"), on);
    if (on) {
        updateWorldButtons(true);
    }
}

void Model::updateWorldBadges() {
    Tesk::Scene* scene = sceneOf(getCurrentLevelModel());
    PlayerProfile* profile = currentProfile();
    if (auto* balls = findIn<Tesk::LabelGizmo>(scene, "newballs")) {
        const bool on = profile != nullptr && profile->getNewBallCount() > 0 &&
                        profile->isCorporationUnlocked();
        balls->setVisible(on);
        if (on) {
            setCount(balls, profile->getNewBallCount());
        }
    }
    show(findIn<Tesk::SceneObject>(scene, "newmail"), Story::isMailWaiting(profile));
}

void Model::updateIslandUiBadges() {
    if (mIslandUiScene == nullptr) {
        return;
    }
    // Without a profile there is nothing to count and no corporation to go to: the badges are
    // hidden, not left as the scene file has them (the count's label would read "+{0}").
    PlayerProfile* profile = currentProfile();
    const bool corporation = profile != nullptr && profile->isCorporationUnlocked();
    show(mIslandUiScene->find("gotoZorvaleCorp"), corporation);
    if (auto* balls = mIslandUiScene->findAs<Tesk::LabelGizmo>("newballs")) {
        const int count = profile != nullptr ? profile->getNewBallCount() : 0;
        setCount(balls, count);
        balls->setVisible(corporation && count > 0);
    }
    show(mIslandUiScene->find("newmail"), Story::isMailWaiting(profile));
}

namespace {

// The mail icon's pulse. Its art is made four times the size it is shown at, so that the icon
// keeps its detail at the quarter scale the pulse gives it. A button (the icon can be clicked)
// and a picture object take the same scale and tint.
void pulseMail(Tesk::SceneObject* mail, uint32_t color) {
    if (auto* button = dynamic_cast<Tesk::ButtonGizmo*>(mail)) {
        button->setScale(0.25f, 0.25f);
        button->setImageColor(color);
    } else if (mail != nullptr && mail->getDrawable() != nullptr &&
               mail->getDrawable()->isImageDrawable()) {
        auto* picture = static_cast<ImageDrawable*>(mail->getDrawable());
        picture->setScale(0.25f, 0.25f);
        picture->setColor(color);
    }
}

} // namespace

void Model::pulseBadges() {
    const double t = Zav::exists() ? double(Zav::instance()->getGameTime()) : 0.0;
    const float scale = 1.0f + 0.1f * float(std::sin(8.0 * t));
    // From 255 down to 50 and back, 13 radians a second: 0.4 and 255 are single precision, the
    // sine double, so the lowest value truncates to 50, never below.
    const int alpha =
        static_cast<int>((1.0 - double(0.4f) * (std::sin(13.0 * t) + 1.0)) * double(255.0f));
    const uint32_t mailColor = static_cast<uint32_t>(alpha) << 24 | 0xFFFFFFu;
    Tesk::Scene* badges = nullptr;
    if (mState == WORLD) {
        badges = sceneOf(mWorldLevel.get());
    } else if (mState == ISLAND_MAP || mState == ISLAND_MAP_UNLOCKING) {
        badges = mIslandUiScene;
    }
    if (auto* balls = findIn<Tesk::LabelGizmo>(badges, "newballs")) {
        balls->setScale(scale);
    }
    pulseMail(findIn<Tesk::SceneObject>(badges, "newmail"), mailColor);
    // MOM's mail waits on the tower screen of chapter 4, where a click on it opens the terms;
    // it goes once they are accepted.
    LevelModel* level = getCurrentLevelModel();
    if (level != nullptr && LevelFactory::exists() &&
        LevelFactory::instance()->isRegistered(level) &&
        Story::holdsTheMail(level->getLevelName())) {
        Tesk::SceneObject* mail = findIn<Tesk::SceneObject>(sceneOf(level), "newmail");
        const bool waiting = Story::isMailWaiting(currentProfile());
        show(mail, waiting);
        if (waiting) {
            pulseMail(mail, mailColor);
        }
    }
}

void Model::layoutIslandUi() {
    Tesk::Environment* env = Tesk::Environment::instance();
    Tesk::Graphics* graphics = env->getGraphics();
    if (mIslandUiScene == nullptr || graphics == nullptr) {
        return;
    }
    const int w = graphics->getWidth();
    const int h = graphics->getHeight();
    const int inset = env->getUiInset();
    if (auto* zoomOut = mIslandUiScene->findAs<Tesk::ButtonGizmo>("zoomout")) {
        zoomOut->setPosition(static_cast<float>(zoomOut->getWidth() / 2 + inset),
                             static_cast<float>(h - zoomOut->getHeight() / 2 - inset));
    }
    auto* corp = mIslandUiScene->findAs<Tesk::ButtonGizmo>("gotoZorvaleCorp");
    if (corp != nullptr) {
        corp->setPosition(static_cast<float>(w - 100),
                          static_cast<float>(h - corp->getHeight() / 2));
        const float y = corp->getPosition().y;
        if (Tesk::SceneObject* balls = mIslandUiScene->find("newballs")) {
            balls->setPosition(static_cast<float>(w - 155), y);
        }
        if (Tesk::SceneObject* mail = mIslandUiScene->find("newmail")) {
            mail->setPosition(static_cast<float>(w - 90), y + 5.0f);
        }
    }
    if (mIslandModel->getLevel(Story::MOON) != nullptr) {
        for (const char* id : {"gotoZorvaleCorp", "newballs", "newmail"}) {
            show(mIslandUiScene->find(id), false);
        }
    }
}

void Model::relayout() {
    // Places only: nothing that runs in time (a slide of the letterbox bars, say) moves on.
    setDisplayScale();
    if (LevelModel* level = getCurrentLevelModel()) {
        level->layoutHud();
    }
    layoutIslandUi();
    // Dialogs are placed when built: every one built so far, shown or not, is placed again,
    // and the popups shown are centred again.
    mDialogs->layout();
    // An open in-game menu is centred when it opens; one open through the change is centred
    // again (the layout moves nothing when the size stayed).
    if (mGameMenuShown) {
        layoutGameMenu();
    }
}

Tesk::ButtonGizmo* Model::getLevelButton(const std::string& levelId) const {
    return findIn<Tesk::ButtonGizmo>(sceneOf(mIslandLevel.get()), LEVEL_BUTTON_PREFIX + levelId);
}

void Model::showChapterName(int chapter) {
    const std::string n = std::to_string(chapter + 1);
    showIslandName("CHAPTER" + n + "_NAME", "CHAPTER" + n + "_DESCRIPTION");
}

void Model::showIslandName(const std::string& titleIdIn, const std::string& descriptionIdIn) {
    if (mIslandNameScript != nullptr) {
        // The parallel set owns the running display; cancelling it makes it finish at once.
        mIslandNameScript->cancel();
        mIslandNameScript = nullptr;
        mIslandNameLoop = nullptr;
    }
    LevelModel* level = getCurrentLevelModel();
    if (level == nullptr) {
        return;
    }
    const float s = mDisplayScale;
    std::string titleId = titleIdIn;
    std::string descriptionId = descriptionIdIn;
    if (titleId == "ZAV_CORP_NAME" && Zav::exists() && Zav::instance()->getChapter() == 4) {
        titleId = "ZAV_CORP_3D_NAME";
        descriptionId = "ZAV_CORP_3D_DESCRIPTION";
    }
    const Tesk::UString title = text(titleId);
    const Tesk::UString description = text(descriptionId);
    // Both texts stand in the band the world map keeps free, the description under the title,
    // each broken into lines as wide as the band. The band is in world units, which the display
    // scale turns into pixels as it does the font's: the layout is the same at every size. The
    // title shrinks (to a floor still easily read) until the two fit the band's height.
    const float x = 0.5f * (NAME_BAND_LEFT + NAME_BAND_RIGHT);
    const float width = (NAME_BAND_RIGHT - NAME_BAND_LEFT) * s;
    const float descriptionScale = NAME_DESCRIPTION_SCALE * s;
    auto make = [&](const Tesk::UString& what, const char* animation, bool loop, float y,
                    float scale) {
        TextEffect* effect = level->createTextEffect("FONT_TITLE", what, animation, loop,
                                                     0xFF000000u, x, y, scale, width, 0.0f);
        effect->wrapAt(width);
        return effect;
    };
    float titleScale = s;
    float titleHeight = 0.0f;
    for (;;) {
        // Measured on effects that are never played (nothing shows before their first tick).
        std::unique_ptr<TextEffect> titleProbe(
            make(title, "island_name_in", false, 0.0f, titleScale));
        std::unique_ptr<TextEffect> descriptionProbe(
            make(description, "island_name_in", false, 0.0f, descriptionScale));
        titleHeight = titleProbe->getScreenHeight() / s;
        const float height = titleHeight + NAME_LINE_GAP + descriptionProbe->getScreenHeight() / s;
        if (height <= NAME_BAND_TOP - NAME_BAND_BOTTOM || titleScale <= NAME_TITLE_LEAST * s) {
            break;
        }
        titleScale = std::max(NAME_TITLE_LEAST * s, 0.9f * titleScale);
    }
    const float titleY = NAME_BAND_TOP;
    const float descriptionY = NAME_BAND_TOP - titleHeight - NAME_LINE_GAP;
    auto makeSet = [&](const char* animation, bool loop) {
        auto* set = new TeskLib::TickableSet();
        set->add(make(title, animation, loop, titleY, titleScale));
        set->add(make(description, animation, loop, descriptionY, descriptionScale));
        return set;
    };
    TeskLib::TickableSet* in = makeSet("island_name_in", false);
    TeskLib::TickableSet* loop = makeSet("island_name_loop", true);
    TeskLib::TickableSet* out = makeSet("island_name_out", false);
    auto* script = new TeskLib::TickableQueue(true);
    script->add(in);
    script->add(loop);
    script->add(new MessageSender("islandnamedone"));
    script->add(out);
    addParallel(script);
    mIslandNameScript = script;
    mIslandNameLoop = loop;
}

void Model::endIslandNameLoop() {
    if (mIslandNameLoop != nullptr) {
        mIslandNameLoop->cancel();
        mIslandNameLoop = nullptr;
    }
}

namespace {

// A level button's box on the screen in pixels (y down): low and high edge per axis (0 is x).
struct ButtonBox {
    float low[2];
    float high[2];
    bool framed;
};

// Where a button put inside the view by a shift sits from the edge it was moved to, in pixels.
constexpr float BUTTON_EDGE_ROOM = 2.0f;

// The stretch of the view along `axis` (0 to `size`) in which a box may lie whole: the view less
// what the interface drawn over the map (`covers`, along the screen's edges) takes of it in the
// box's row or column. A cover takes the view from the edge nearer to it.
void openStretch(const ButtonBox& box, const std::vector<ButtonBox>& covers, int axis, float size,
                 float* low, float* high) {
    const int other = 1 - axis;
    *low = 0.0f;
    *high = size;
    for (const ButtonBox& cover : covers) {
        if (cover.high[other] <= box.low[other] || cover.low[other] >= box.high[other]) {
            continue;
        }
        if (cover.low[axis] + cover.high[axis] > size) {
            *high = std::fmin(*high, cover.low[axis]);
        } else {
            *low = std::fmax(*low, cover.high[axis]);
        }
    }
}

// The shift of the view along `axis` (pixels; the boxes move by its opposite), between `lowest`
// and `highest`, of least size after which no box is cut by an edge of the view (0 to `size`) or
// lies under the interface (`covers`): each lies whole in its open stretch or wholly beyond an
// edge, a framed one in its stretch. Boxes wholly beyond the view on the other axis do not
// count. 0 when no shift does it, as when the framed boxes do not fit the view together.
float leastShiftCuttingNone(const std::vector<ButtonBox>& boxes,
                            const std::vector<ButtonBox>& covers, int axis, float size,
                            float otherSize, float lowest, float highest) {
    const int other = 1 - axis;
    struct Seen {
        const ButtonBox* box;
        float low, high; // its open stretch
    };
    std::vector<Seen> seen;
    std::vector<float> shifts = {0.0f};
    for (const ButtonBox& box : boxes) {
        if (box.high[other] <= 0.0f || box.low[other] >= otherSize) {
            continue;
        }
        Seen s{&box, 0.0f, size};
        openStretch(box, covers, axis, size, &s.low, &s.high);
        seen.push_back(s);
        shifts.insert(shifts.end(), {box.low[axis] - s.low - BUTTON_EDGE_ROOM,
                                     box.high[axis] - s.high + BUTTON_EDGE_ROOM, box.high[axis],
                                     box.low[axis] - size});
    }
    std::stable_sort(shifts.begin(), shifts.end(),
                     [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    constexpr float slack = 0.01f; // of the arithmetic, not of the layout
    for (const float shift : shifts) {
        if (shift < lowest - slack || shift > highest + slack) {
            continue;
        }
        const bool none = std::all_of(seen.begin(), seen.end(), [&](const Seen& s) {
            const float low = s.box->low[axis] - shift;
            const float high = s.box->high[axis] - shift;
            const bool inside = low >= s.low - slack && high <= s.high + slack;
            const bool beyond = high <= slack || low >= size - slack;
            return inside || (beyond && !s.box->framed);
        });
        if (none) {
            return shift;
        }
    }
    return 0.0f;
}

// What the island interface draws over the map (its buttons and the new-ball badge, those shown),
// as screen boxes.
std::vector<ButtonBox> interfaceCovers(Tesk::Scene* ui) {
    std::vector<ButtonBox> covers;
    if (ui == nullptr) {
        return covers;
    }
    for (const char* id : {"zoomout", "gotoZorvaleCorp", "newmail"}) {
        auto* button = ui->findAs<Tesk::ButtonGizmo>(id);
        if (button != nullptr && button->isVisible()) {
            const TeskLib::Vector2 at = button->getPosition();
            const float w = 0.5f * float(button->getWidth());
            const float h = 0.5f * float(button->getHeight());
            covers.push_back({{at.x - w, at.y - h}, {at.x + w, at.y + h}, false});
        }
    }
    auto* badge = ui->findAs<Tesk::LabelGizmo>("newballs");
    if (badge != nullptr && badge->isVisible()) {
        const float w = float(badge->getWidth());
        const float h = float(badge->getHeight());
        const float left = badge->getPosition().x - float(badge->getHAlign()) * w / 2.0f;
        const float top = badge->getPosition().y - float(badge->getVAlign()) * h / 2.0f;
        covers.push_back({{left, top}, {left + w, top + h}, false});
    }
    return covers;
}

// The level's pipe and flag beside its stone, those shown, widen the stone's box: the interface
// may no more cover them than the stone (the new-ball badge once hid a pipe while the stone beside
// it stayed clear).
void addLevelMarks(ButtonBox* box, Tesk::Camera* camera, const Tesk::Scene& scene,
                   const Tesk::ButtonGizmo& button) {
    const std::string& id = button.getId();
    const size_t prefix = std::strlen(LevelButtonUpdater::BUTTON_PREFIX);
    if (id.compare(0, prefix, LevelButtonUpdater::BUTTON_PREFIX) != 0) {
        return;
    }
    const std::string level = id.substr(prefix);
    for (const char* kind : {LevelButtonUpdater::PIPE_PREFIX, LevelButtonUpdater::FLAG_PREFIX}) {
        Tesk::SceneObject* mark = scene.find(kind + level);
        if (mark == nullptr || !mark->isVisible() || mark->getDrawable() == nullptr ||
            !mark->getDrawable()->isImageDrawable()) {
            continue;
        }
        const auto* picture = static_cast<const ImageDrawable*>(mark->getDrawable());
        const Tesk::Image* image = picture->getImage();
        if (image == nullptr) {
            continue;
        }
        const TeskLib::Vector2 at = mark->getPosition();
        const float halfWidth = 0.5f * float(image->getWidth()) * std::fabs(picture->getScaleX());
        const float halfHeight = 0.5f * float(image->getHeight()) * std::fabs(picture->getScaleY());
        const TeskLib::Vector2 topLeft = camera->worldToScreen(
            TeskLib::Vector2(at.x - halfWidth, at.y + halfHeight), mark->getDepth());
        const TeskLib::Vector2 bottomRight = camera->worldToScreen(
            TeskLib::Vector2(at.x + halfWidth, at.y - halfHeight), mark->getDepth());
        box->low[0] = std::fmin(box->low[0], topLeft.x);
        box->low[1] = std::fmin(box->low[1], topLeft.y);
        box->high[0] = std::fmax(box->high[0], bottomRight.x);
        box->high[1] = std::fmax(box->high[1], bottomRight.y);
    }
}

// Moves the island map's camera, kept in the scene's bounds, the least that leaves none of the
// shown level `buttons` cut by an edge of the screen or under the interface drawn over the map
// (`covers`): each wholly on screen and clear of the interface, or wholly off the screen, the
// `framed` ones on it. False when the framed ones are not all on the screen after it (they do
// not fit one view together).
bool keepLevelButtonsWhole(Tesk::Camera* camera, const Tesk::Scene& scene,
                           const std::vector<Tesk::ButtonGizmo*>& buttons,
                           const std::vector<const Tesk::ButtonGizmo*>& framed,
                           const std::vector<ButtonBox>& covers) {
    const float width = float(Tesk::Environment::getScreenWidth());
    const float height = float(Tesk::Environment::getScreenHeight());
    std::vector<ButtonBox> boxes;
    float pixelsPerUnit = 0.0f;
    for (Tesk::ButtonGizmo* button : buttons) {
        if (!button->isVisible()) {
            continue;
        }
        const TeskLib::Vector2 at = button->getPosition();
        const float halfWidth = 0.5f * float(button->getWidth()) * button->getScaleX();
        const float halfHeight = 0.5f * float(button->getHeight()) * button->getScaleY();
        const TeskLib::Vector2 topLeft = camera->worldToScreen(
            TeskLib::Vector2(at.x - halfWidth, at.y + halfHeight), button->getDepth());
        const TeskLib::Vector2 bottomRight = camera->worldToScreen(
            TeskLib::Vector2(at.x + halfWidth, at.y - halfHeight), button->getDepth());
        if (halfWidth > 0.0f) {
            pixelsPerUnit = (bottomRight.x - topLeft.x) / (2.0f * halfWidth);
        }
        const bool isFramed = std::find(framed.begin(), framed.end(), button) != framed.end();
        ButtonBox box{{topLeft.x, topLeft.y}, {bottomRight.x, bottomRight.y}, isFramed};
        addLevelMarks(&box, camera, scene, *button);
        boxes.push_back(box);
    }
    if (!(pixelsPerUnit > 0.0f)) {
        return framed.empty();
    }
    // The shifts that keep the view inside the scene's bounds (a shift down the screen moves the
    // camera down the world); none but 0 on an axis where the view is wider than the scene.
    const TeskLib::Vector2 centre = camera->getPosition();
    const float halfViewWidth = 0.5f * camera->getVisibleWidth();
    const float halfViewHeight = 0.5f * camera->getVisibleHeight();
    float lowest[2] = {(scene.getMinX() - (centre.x - halfViewWidth)) * pixelsPerUnit,
                       (centre.y + halfViewHeight - scene.getMaxY()) * pixelsPerUnit};
    float highest[2] = {(scene.getMaxX() - (centre.x + halfViewWidth)) * pixelsPerUnit,
                        (centre.y - halfViewHeight - scene.getMinY()) * pixelsPerUnit};
    for (int axis = 0; axis < 2; ++axis) {
        if (!(lowest[axis] <= highest[axis])) {
            lowest[axis] = highest[axis] = 0.0f;
        }
    }
    // Up and down first, then across, then up and down again for the buttons the second shift
    // brought into view.
    float shift[2] = {0.0f, 0.0f};
    for (const int axis : {1, 0, 1}) {
        const float step =
            leastShiftCuttingNone(boxes, covers, axis, axis == 0 ? width : height,
                                  axis == 0 ? height : width, lowest[axis], highest[axis]);
        for (ButtonBox& box : boxes) {
            box.low[axis] -= step;
            box.high[axis] -= step;
        }
        lowest[axis] -= step;
        highest[axis] -= step;
        shift[axis] += step;
    }
    if (shift[0] != 0.0f || shift[1] != 0.0f) {
        const TeskLib::Vector2 position = camera->getPositionWithoutOffset();
        camera->setPosition(TeskLib::Vector2(position.x + shift[0] / pixelsPerUnit,
                                             position.y - shift[1] / pixelsPerUnit));
    }
    constexpr float slack = 0.01f; // of the arithmetic
    const float size[2] = {width, height};
    return std::all_of(boxes.begin(), boxes.end(), [&](const ButtonBox& box) {
        return !box.framed || (box.low[0] >= -slack && box.high[0] <= size[0] + slack &&
                               box.low[1] >= -slack && box.high[1] <= size[1] + slack);
    });
}

} // namespace

void Model::frameIslandCamera() {
    PlayerProfile* profile = currentProfile();
    // Between the first level won and the second the camera stays where the player left it; it
    // is still kept in the scene with no level button cut by an edge.
    const bool stay = Story::keepsIslandCameraStill(profile);
    float minX = FLT_MAX;
    float minY = FLT_MAX;
    float maxX = -FLT_MAX;
    float maxY = -FLT_MAX;
    bool found = false;
    std::vector<const Tesk::ButtonGizmo*> framed;
    const std::vector<IslandLevelMarker*>& markers = mIslandModel->getLevels();
    // The levels still to play (the map's arrows over them): in view whenever the map opens,
    // also when it opens on a level just left, far off as that may lie.
    std::vector<const Tesk::ButtonGizmo*> open;
    if (!stay && profile != nullptr) {
        for (const IslandLevelMarker* marker : markers) {
            if (!profile->isLevelUnlocked(marker, nullptr) ||
                profile->isLevelCompleted(marker->id) || profile->isLevelSkipped(marker->id)) {
                continue;
            }
            if (Tesk::ButtonGizmo* button = getLevelButton(marker->id)) {
                const TeskLib::Vector2 p = button->getPosition();
                minX = std::fmin(minX, p.x);
                maxX = std::fmax(maxX, p.x);
                minY = std::fmin(minY, p.y);
                maxY = std::fmax(maxY, p.y);
                open.push_back(button);
            }
        }
    }
    const bool returning = !stay && !mLevelJustLeft.empty();
    if (returning) {
        for (const IslandLevelMarker* marker : markers) {
            if (marker->id == mLevelJustLeft) {
                mLevelJustLeft.clear();
                break;
            }
        }
    } else {
        found = !open.empty();
        framed = open;
    }
    Tesk::Camera* camera = getCamera();
    Tesk::Scene* scene = sceneOf(getCurrentLevelModel());
    if (camera == nullptr || scene == nullptr) {
        return;
    }
    if (found) {
        camera->setPosition(TeskLib::Vector2((minX + maxX) / 2.0f, (minY + maxY) / 2.0f));
    } else if (!stay && !markers.empty()) {
        const IslandLevelMarker* target = mIslandModel->getLevel(mLastRequestedLevel);
        if (target == nullptr) {
            target = markers.front();
        }
        if (Tesk::ButtonGizmo* button = getLevelButton(target->id)) {
            camera->setPosition(button->getPosition());
            framed.push_back(button);
        } else {
            camera->setPosition(TeskLib::Vector2(scene->getMinX(), 0.6f * scene->getMinY() +
                                                                       0.4f * scene->getMaxY()));
        }
    }
    std::vector<Tesk::ButtonGizmo*> buttons;
    for (const IslandLevelMarker* marker : markers) {
        if (Tesk::ButtonGizmo* button = getLevelButton(marker->id)) {
            buttons.push_back(button);
        }
    }
    if (returning) {
        framed.insert(framed.end(), open.begin(), open.end());
    }
    scene->updateCamera(false);
    // The interface is laid out and its badges set before the map is framed under it.
    const std::vector<ButtonBox> covers = interfaceCovers(mIslandUiScene);
    if (!keepLevelButtonsWhole(camera, *scene, buttons, framed, covers) && returning &&
        !open.empty()) {
        // The level just left and the ones still to play do not fit one view: those to play.
        camera->setPosition(TeskLib::Vector2((minX + maxX) / 2.0f, (minY + maxY) / 2.0f));
        scene->updateCamera(false);
        keepLevelButtonsWhole(camera, *scene, buttons, open, covers);
    }
}

void Model::setDialogs(std::unique_ptr<ScreenDialogs> dialogs) {
    mDialogs = dialogs ? std::move(dialogs) : std::make_unique<NoScreenDialogs>();
}

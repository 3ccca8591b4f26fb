/*
 * Gathers what one profile slot shows and draws it as a button. refresh() is the single place
 * where the profile, its island icon and the button images are looked up; the results are kept in
 * members. Drawing reads those members and asks the factories nothing, so a change of slot or
 * hover state has to be followed by refresh(). draw() picks the plain or the hovered layout, and
 * both work between beginDraw's pushed transform and one popTransform of their own.
 */
#include "game/meta/ProfileGizmo.h"

#include "engine/core/Environment.h"
#include "engine/core/Font.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/core/ResourceManager.h"
#include "game/meta/Island.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"

#include <cmath>
#include <cstdio>

namespace {

// Null while no environment exists. imageOf and textOf check for that, so the gizmo can be built
// without one: it then has null images and no font of its own choosing.
Tesk::ResourceManager* resources() {
    return Tesk::Environment::exists() ? Tesk::Environment::instance()->getResourceManager()
                                       : nullptr;
}

Tesk::Image* imageOf(const std::string& id) {
    Tesk::ResourceManager* manager = resources();
    return manager != nullptr ? manager->findLoadedImage(id) : nullptr;
}

// An unknown id comes back as the text itself, so a missing string shows up on screen under its id
// rather than as a blank.
Tesk::UString textOf(const std::string& id) {
    Tesk::ResourceManager* manager = resources();
    return manager != nullptr && manager->hasString(id) ? manager->getString(id)
                                                        : Tesk::UString(id.c_str());
}

PlayerProfile* profileOf(int slot) {
    return PlayerProfileFactory::exists() ? PlayerProfileFactory::instance()->getProfile(slot)
                                          : nullptr;
}

std::string islandIconOf(const PlayerProfile& profile) {
    if (!IslandFactory::exists()) {
        return std::string();
    }
    IslandFactory* islands = IslandFactory::instance();
    // Walking from the last island down makes the first hit the furthest one. Image names count
    // from 1: index 2 gives IMAGE_GLOBAL_ISLAND_3_ICON. With no island unlocked the result is the
    // empty string.
    for (int index = IslandFactory::ISLAND_COUNT - 1; index >= 0; --index) {
        Island* island = islands->getIsland(index);
        // An island without levels has no first level to test, so it is passed over before its
        // first level id is asked for.
        if (island == nullptr || island->getLevelCount() == 0) {
            continue;
        }
        const IslandLevelMarker* first = island->getLevel(islands->getFirstLevelId(index));
        if (first != nullptr && profile.isLevelUnlocked(first, nullptr)) {
            return "IMAGE_GLOBAL_ISLAND_" + std::to_string(index + 1) + "_ICON";
        }
    }
    return std::string();
}

} // namespace

// The base class gets no images here; refresh() sets them for each state. The captions are read
// just once, at construction, so refresh() does not renew them.
ProfileGizmo::ProfileGizmo(int slot, const std::string& id)
    : Tesk::ButtonGizmo(id, nullptr, nullptr, nullptr, nullptr, 10.0f), mSlot(slot),
      mHovered(false), mFilled(false), mIslandIcon(nullptr) {
    Tesk::ResourceManager* manager = resources();
    if (Tesk::Font* font =
            manager != nullptr ? manager->findUsableFont("FONT_OUTLINE_18") : nullptr) {
        setFont(font);
    }
    refresh();
    mBallCaption = textOf("BALL_COUNT_TEXT");
    mTimeCaption = textOf("TIME_PLAYED_TEXT");
    mEmptyText = textOf("NEW_PROFILE_TEXT");
}

ProfileGizmo* ProfileGizmo::clone(TeskLib::CloneMap*) {
    return nullptr;
}

void ProfileGizmo::handleAdd(Tesk::Scene* scene) {
    Tesk::ButtonGizmo::handleAdd(scene);
    refresh();
}

void ProfileGizmo::mouseEnter(Tesk::Mouse* mouse) {
    Tesk::ButtonGizmo::mouseEnter(mouse);
    // Set before refresh(), which chooses between the filled and the empty art by this flag.
    mHovered = true;
    refresh();
}

void ProfileGizmo::mouseLeave(Tesk::Mouse* mouse) {
    Tesk::ButtonGizmo::mouseLeave(mouse);
    mHovered = false;
    refresh();
}

void ProfileGizmo::setSlot(int slot) {
    mSlot = slot;
    refresh();
}

// Hours are not wrapped at a day or cut to two digits. 3725.9 becomes 3725 whole seconds: 5 are
// split off, the remaining 62 minutes give 1 hour and 2 minutes, so the text is "01:02:05"; 360000
// gives "100:00:00".
std::string ProfileGizmo::formatPlayTime(float seconds) {
    long total = std::isfinite(seconds) && seconds > 0.0f ? static_cast<long>(seconds) : 0L;
    const long secs = total % 60;
    total /= 60;
    char text[48];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", total / 60, total % 60, secs);
    return text;
}

void ProfileGizmo::refresh() {
    // Hiding ends the work here: the name, the icon and the images keep their last values until a
    // slot of 0 or more is set.
    if (mSlot < 0) {
        setVisible(false);
        return;
    }
    setVisible(true);
    PlayerProfile* profile = profileOf(mSlot);
    const bool filledArt = profile != nullptr && mHovered;
    Tesk::Image* up = imageOf(filledArt ? "IMAGE_GLOBAL_PROFILE_BUTTON_UP"
                                        : "IMAGE_GLOBAL_PROFILE_BUTTON_EMPTY_UP");
    Tesk::Image* over = imageOf(filledArt ? "IMAGE_GLOBAL_PROFILE_BUTTON_OVER"
                                          : "IMAGE_GLOBAL_PROFILE_BUTTON_EMPTY_OVER");
    mFilled = profile != nullptr;
    // The ball count and time texts are left as they were for an empty slot. They are not drawn
    // then, because drawEmptySlot answers true while mFilled is false.
    if (profile == nullptr) {
        mIslandIcon = nullptr;
        mName = Tesk::UString("");
    } else {
        const std::string icon = islandIconOf(*profile);
        mIslandIcon = icon.empty() ? nullptr : imageOf(icon);
        mName = profile->getName();
        mBallCount = Tesk::UString(std::to_string(profile->getTotalBalls()).c_str());
        mTimePlayed = Tesk::UString(formatPlayTime(profile->getPlayTime()).c_str());
    }
    for (int state = 0; state < NUM_STATES; ++state) {
        // The disabled state shares the image of the up state; the remaining states take the hover
        // image.
        const bool upState = state == STATE_UP || state == STATE_DISABLED;
        setImage(static_cast<State>(state), upState ? up : over);
    }
    updateBoundary();
}

// The horizontal scale serves both axes. On a renderer twice VIRTUAL_HEIGHT tall, a button with
// scale 1 is drawn at 2.
float ProfileGizmo::drawScale(Tesk::Graphics* graphics) const {
    // The game model's display scale, computed as it does from the same renderer: the game's
    // layer sits above this one.
    const float display = static_cast<float>(graphics->getHeight()) /
                          static_cast<float>(Tesk::Graphics::VIRTUAL_HEIGHT);
    return getScaleX() * display;
}

// After true the caller owes exactly one popTransform, on each way out; after false it must not
// pop, since the position is checked before the push.
bool ProfileGizmo::beginDraw(Tesk::Graphics* graphics, Tesk::Camera* camera, float s) {
    TeskLib::Vector2 p;
    if (!getScreenPosition(camera, &p)) {
        return false;
    }
    graphics->pushTransform();
    graphics->preScale(s, s);
    graphics->preRotate(getRotation());
    graphics->preTranslate(p.x, p.y);
    return true;
}

float ProfileGizmo::nameScale(Tesk::Font* font, Tesk::Image* image, float share) const {
    // A long name shrinks to stay on its share of the slot's art.
    const float nameWidth = 1.1f * static_cast<float>(font->getStringWidth(mName));
    const float room = share * static_cast<float>(image != nullptr ? image->getWidth() : 0);
    // With art 300 wide and a share of 0.6 the room is 180. A name 200 wide would take 220 at
    // scale 1.1, so it gets 180 / 220, about 0.82, and is drawn about 164 wide. Without an image
    // there is nothing to fit to and 1.1 stands.
    return image != nullptr && nameWidth > room ? room / nameWidth : 1.1f;
}

bool ProfileGizmo::drawEmptySlot(Tesk::Graphics* graphics, float s) {
    if (mFilled) {
        return false;
    }
    // This move is not undone here: both callers go straight to popTransform after an answer of
    // true.
    graphics->translate(-15.0f * s, 0.0f);
    if (Tesk::Font* font = getFont()) {
        font->drawString(graphics, mEmptyText, 1.1f);
    }
    return true;
}

void ProfileGizmo::draw(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    if (!isVisible()) {
        return;
    }
    if (mHovered) {
        drawHovered(graphics, camera);
    } else {
        drawNormal(graphics, camera);
    }
}

// The moves below are made inside the frame already scaled by s and are scaled by s again: at
// the display scales of other sizes the parts keep the proportions the art was drawn for.
void ProfileGizmo::drawNormal(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    const bool enabled = isEnabled();
    float s = drawScale(graphics);
    if (!enabled) {
        // Putting the 0.7 into s also shrinks the moves below, which are multiplied by s.
        s *= 0.7f;
    }
    if (!beginDraw(graphics, camera, s)) {
        return;
    }
    Tesk::Image* image = getCurrentImage();
    if (enabled && image != nullptr) {
        graphics->drawImage(image);
    }
    Tesk::Font* font = getFont();
    if (!drawEmptySlot(graphics, s)) {
        graphics->translate(-90.0f * s, 0.0f);
        if (enabled && mIslandIcon != nullptr) {
            // The icon has a transform of its own, so its 0.4 does not shrink the name or the move
            // that follows.
            graphics->pushTransform();
            graphics->scale(0.4f, 0.4f);
            graphics->drawImage(mIslandIcon);
            graphics->popTransform();
        }
        graphics->setColorizationEnabled(true);
        graphics->setColor(0xFFFFFFFFu);
        graphics->translate(40.0f * s, 0.0f);
        if (font != nullptr) {
            // The disabled name is not fitted to the art, which is not drawn: a fixed 1.25 inside
            // the frame's 0.7 comes to 0.875.
            font->drawString(graphics, mName, enabled ? nameScale(font, image, 0.6f) : 1.25f);
        }
        graphics->setColorizationEnabled(false);
    }
    graphics->popTransform();
}

void ProfileGizmo::drawHovered(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    const float s = drawScale(graphics);
    if (!beginDraw(graphics, camera, s)) {
        return;
    }
    Tesk::Image* image = getCurrentImage();
    if (image != nullptr) {
        graphics->drawImage(image);
    }
    Tesk::Font* font = getFont();
    if (drawEmptySlot(graphics, s)) {
        graphics->popTransform();
        return;
    }
    graphics->translate(-90.0f * s, 0.0f);
    if (mIslandIcon != nullptr) {
        graphics->pushTransform();
        // Here being disabled shrinks the icon alone; the frame, the art and the texts keep their
        // size.
        if (!isEnabled()) {
            graphics->scale(0.7f, 0.7f);
        }
        graphics->drawImage(mIslandIcon);
        graphics->popTransform();
    }
    if (font != nullptr) {
        graphics->setColorizationEnabled(true);
        graphics->setColor(0xFFFFFFFFu);
        // The three lines stand inside the art's rim (its face spans 40 above the centre to 40
        // below at scale 1): the name's glyphs, drawn round its line, reach 12 above it.
        graphics->translate(75.0f * s, -24.0f * s);
        font->drawString(graphics, mName, nameScale(font, image, 0.5f));
        graphics->setColor(0xFF888888u);
        // In units of s the lines stand at -24, then -24 + 28 = 4, then 4 + 21 = 25, all within
        // the 40 on either side of the centre.
        graphics->translate(0.0f, 28.0f * s);
        const float a = font->drawString(graphics, mBallCount, 1.1f);
        // The gap is cut to a whole number: at s = 1.25 it is 12, not 12.5.
        const float gap = static_cast<float>(static_cast<int>(10.0f * s));
        graphics->translate((a + gap) * s, 0.0f);
        font->drawString(graphics, mBallCaption, 0.65f);
        // Takes back the step made past the count before going down, so the time starts at the
        // same left edge as the name and the count.
        graphics->translate((-a - gap) * s, 21.0f * s);
        const float b = font->drawString(graphics, mTimePlayed, 0.8f);
        graphics->translate((b + gap) * s, 0.0f);
        font->drawString(graphics, mTimeCaption, 0.65f);
        graphics->setColorizationEnabled(false);
    }
    graphics->popTransform();
}

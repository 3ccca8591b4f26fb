// The level's heads-up buttons (menu, retry, the tank's continue button), the retry hint, and
// the texts the level looks up in the string tables.
#include "engine/lib/LogLine.h"
#include "game/levels/LevelModel.h"

#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/Messenger.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/ButtonGroup.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/core/GameServices.h"
#include "game/levels/CollectedGizmo.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The share of a button's width its word may take: the round retry art is a disc a little
// narrower than its picture, with a rim the word must not cover.
constexpr float WORD_ROOM = 0.66f;

Tesk::ResourceManager* resources() {
    return Tesk::Environment::exists() ? Tesk::Environment::instance()->getResourceManager()
                                       : nullptr;
}

// The conversions of a printf format, one letter each ("%%" is none); "?" stands for anything
// the caller cannot have meant: '*' widths, length modifiers, positional arguments, %n.
std::string conversionsOf(const std::string& text) {
    std::string found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            continue;
        }
        ++i;
        if (i < text.size() && text[i] == '%') {
            continue;
        }
        while (i < text.size() && std::strchr("-+ #0", text[i]) != nullptr) {
            ++i;
        }
        while (i < text.size() &&
               (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) {
            ++i;
        }
        if (i >= text.size()) {
            found += '?';
            break;
        }
        const char c = text[i];
        found += std::strchr("diouxXeEfFgGaAcs", c) != nullptr ? c : '?';
    }
    return found;
}

Tesk::ButtonGizmo* makeButton(const std::string& id, const char* up, const char* over, float depth,
                              const Tesk::UString& text) {
    Tesk::ResourceManager* manager = resources();
    Tesk::Image* upImage = manager != nullptr ? manager->getImage(up) : nullptr;
    Tesk::Image* overImage =
        (manager != nullptr && over != nullptr) ? manager->getImage(over) : nullptr;
    auto* button = new Tesk::ButtonGizmo(id, upImage, overImage, nullptr, nullptr, depth);
    Tesk::Font* font = manager != nullptr ? manager->findUsableFont("FONT_OUTLINE_18") : nullptr;
    if (font == nullptr) {
        TeskLib::logLine("WARNING: LevelModel: font %s missing; button without text\n",
                         "FONT_OUTLINE_18");
    } else {
        button->setFont(font);
        button->setText(text);
        // The word is written over the art: a longer one (a translation, or "retry" on the round
        // retry button) is drawn smaller rather than past the art's rim.
        const Tesk::LabelGizmo* label = button->getLabel();
        const float room = WORD_ROOM * float(button->getWidth());
        if (label != nullptr && float(label->getWidth()) > room && label->getWidth() > 0) {
            button->setTextScale(room / float(label->getWidth()));
        }
    }
    button->setUseCamera(0);
    button->setTopLayer(true);
    return button;
}

void screenSize(float* width, float* height, float* inset) {
    *width = 800.0f;
    *height = 600.0f;
    *inset = 0.0f;
    if (Tesk::Environment::exists() && Tesk::Environment::instance()->getGraphics() != nullptr) {
        *width = float(Tesk::Environment::getScreenWidth());
        *height = float(Tesk::Environment::getScreenHeight());
        *inset = float(Tesk::Environment::instance()->getUiInset());
    }
}

} // namespace

// --- texts ---

Tesk::UString LevelModel::lookUpString(const std::string& id) {
    Tesk::ResourceManager* manager = resources();
    if (manager == nullptr || !manager->hasString(id)) {
        TeskLib::logLine("WARNING: LevelModel: no string %s; the id is shown\n", id.c_str());
        return Tesk::UString(id.c_str());
    }
    return manager->getString(id);
}

Tesk::UString LevelModel::formatString(const std::string& id, const char* conversions,
                                       double value) {
    const Tesk::UString text = lookUpString(id);
    const std::string utf8 = text.toUtf8();
    if (conversionsOf(utf8) != conversions) {
        // A text from the string tables is data: one with other conversions than the ones
        // passed here would read arguments that were never given.
        TeskLib::logLine(
            "WARNING: LevelModel: string %s is not a format of the value; shown as it is\n",
            id.c_str());
        return text;
    }
    return Tesk::UString::format(utf8.c_str(), value);
}

// --- buttons ---

Tesk::ButtonGroup* LevelModel::getRestartGroup() {
    if (mRestartGroup == nullptr) {
        mRestartGroup = new Tesk::ButtonGroup("restartlevelgroup");
        mRestartGroup->setTransient(true);
        mRestartGroup->setOsxParams(100.0f, 1.1f);
        if (mScene != nullptr) {
            mScene->addObject(mRestartGroup);
        }
    }
    return mRestartGroup;
}

void LevelModel::createMenuButton() {
    // The restart group lists the button: a second one would leave it pointing at a deleted one.
    if (mMenuButton != nullptr) {
        return;
    }
    Tesk::ButtonGizmo* button = makeButton("menuButton", "IMAGE_GLOBAL_MENU_BUTTON_UP", nullptr,
                                           0.0f, lookUpString("MENU_BUTTON_TEXT"));
    button->setClickMessage("toggle_game_menu");
    setMenuButton(button);
    positionMenuButton();
    getRestartGroup()->addButton(button);
}

void LevelModel::createRetryButton() {
    if (mRetryButton != nullptr) {
        return;
    }
    Tesk::ButtonGizmo* button =
        makeButton("", "IMAGE_GLOBAL_UI_RETRY_UP_TRANSPARENT", "IMAGE_GLOBAL_UI_RETRY_OVER", 1.0f,
                   lookUpString("RETRY_BUTTON_TEXT"));
    button->setTextColors(0x40FFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x40FFFFFFu, 0xFFFFFFFFu,
                          0xFFFFFFFFu, 0xFFFFFFFFu, 0x40FFFFFFu);
    button->setClickMessage("restartlevel");
    button->setTransient(true);
    mRetryButton = button;
    positionRetryButton();
    if (mScene != nullptr) {
        mScene->addObject(button);
    }
    getRestartGroup()->addButton(button);
}

void LevelModel::positionMenuButton() {
    if (mMenuButton == nullptr) {
        return;
    }
    float w, h, inset;
    screenSize(&w, &h, &inset);
    mMenuButton->setPosition(w - 40.0f - inset, h - 19.0f - inset);
}

void LevelModel::positionRetryButton() {
    if (mRetryButton == nullptr) {
        return;
    }
    float w, h, inset;
    screenSize(&w, &h, &inset);
    mRetryButton->setPosition(inset + float(mRetryButton->getWidth()) / 2.0f,
                              h - inset - float(mRetryButton->getHeight()) / 2.0f);
}

void LevelModel::layoutHud() {
    if (mCollectedGizmo != nullptr) {
        mCollectedGizmo->layout();
    }
    positionMenuButton();
    positionRetryButton();
    if (mScene != nullptr && mScene->getCamera() != nullptr && GameServices::exists()) {
        mScene->getCamera()->setBaseZoom(GameServices::instance()->getBaseZoom());
    }
}

void LevelModel::highlightRetryButton() {
    if (mRetryButton != nullptr) {
        mRetryButton->setTextColors(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                    0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    }
}

bool LevelModel::retryHintWanted(int attached, int sleeping, int detachable, int free, int timeBugs,
                                 int needed) {
    const int available = detachable + free;
    const int reserve = available + timeBugs;
    return attached == 0 || (needed > 0 && reserve == 0) ||
           (available < needed && needed < reserve + sleeping) || reserve + sleeping < needed;
}

void LevelModel::updateRetryHint() {
    if (mGoalReached) {
        if (mRetryButton != nullptr && mRetryButton->isVisible()) {
            mRetryButton->setEnabled(false);
            mRetryButton->setVisible(false);
        }
        return;
    }
    int attached = 0, sleeping = 0, detachable = 0, free = 0;
    for (NolpBall* ball : mBalls) {
        const bool enabled = ball->hasEnabledStrand();
        if (enabled) {
            ++attached;
        }
        if (!ball->getType()->suckable) {
            continue;
        }
        if (!ball->isDiscovered()) {
            ++sleeping;
        } else if (enabled && ball->isDetachable()) {
            ++detachable;
        } else if (!enabled) {
            ++free;
        }
    }
    if (isTowerLevel()) {
        if (GameServices::random().next() % 20 == 0 && attached == 0 &&
            TeskLib::Messenger::exists()) {
            TeskLib::Messenger::instance()->send("open_nuke_cover");
        }
        return;
    }
    if (retryHintWanted(attached, sleeping, detachable, free, getTimeBugCount(),
                        mBallsRequired - mBallsCollected)) {
        highlightRetryButton();
    }
}

void LevelModel::enableContinueButton() {
    if (GameServices::exists()) {
        GameServices::instance()->setTimeScale(1.0f);
    }
    if (mTankScene == nullptr) {
        return;
    }
    auto* button = dynamic_cast<Tesk::ButtonGizmo*>(mTankScene->find("continue_button"));
    if (button != nullptr) {
        button->setEnabled(true);
        if (Tesk::Environment::exists()) {
            TeskLib::logLine("---> continue button ENABLED\n");
        }
    }
}

void LevelModel::disableContinueButton() {
    if (GameServices::exists()) {
        GameServices::instance()->setTimeScale(0.0f);
    }
    if (mTankScene != nullptr) {
        auto* button = dynamic_cast<Tesk::ButtonGizmo*>(mTankScene->find("continue_button"));
        if (button != nullptr) {
            button->setEnabled(false);
        }
    }
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        if (mHeldBall[cursor] != nullptr) {
            releaseBall(cursor, mHeldBall[cursor]->getPosition(), false);
        }
    }
    stopAllWhistles();
}

/*
 * Runs a full-screen question window as a small state machine whose clock is the environment's
 * time. Adding the window to a scene restarts it at the splash; draw moves it on to asking, ask()
 * to thinking, draw again to answering, and a message queued behind the answer brings it back to
 * asking. updateWidgets reads the state and decides whether the list and buttons stand in the
 * scene, so the state has to be set before it is called. tick handles only the flash overlay and
 * the lens flares.
 */
#include "game/flow/MomGizmo.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SoundPlayer.h"
#include "engine/core/SplitString.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/Rect.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/DroplistGizmo.h"
#include "engine/scene/DroplistItem.h"
#include "engine/scene/Scene.h"
#include "game/core/ClickWaiter.h"
#include "game/core/MessageSender.h"
#include "game/core/MusicFader.h"
#include "game/core/ScreenSize.h"
#include "game/effects/ImageDrawable.h"
#include "game/effects/LensFlare.h"
#include "game/effects/ParticleRandom.h"
#include "game/flow/Model.h"
#include "game/levels/LevelModel.h"
#include "game/levels/LevelSounds.h"

#include <cstdlib>

namespace {

constexpr float kDepth = 10.0f;
constexpr float kWidgetDepth = 11.0f;
// Extent of the window's boundary, chosen far larger than a view so that it covers the screen
// whatever the viewport is.
constexpr float kHugeHit = 99999.0f;
constexpr float kListWidth = 450.0f;
constexpr float kListHeight = 23.0f;
constexpr float kListMargin = 14.0f;
constexpr float kListClickDelay = 0.5f;
constexpr float kMusicFadeSeconds = 0.5f;
// showAnswer queues this message and handleMessage waits for it, so both ends share the one
// constant.
const char* const kNextQuestion = "mom_next_question";

Tesk::Environment* env() {
    return Tesk::Environment::instance();
}

float now() {
    return env()->getTime();
}

// A uniform number in [0, 1).
float random01() {
    return static_cast<float>(ParticleRandom::next()) / 2147483648.0f;
}

Tesk::Image* image(const char* id) {
    return env()->getResourceManager()->getImage(id);
}

Tesk::Font* font(const char* id) {
    return env()->getResourceManager()->getFont(id);
}

float viewWidth() {
    return ScreenSize::current().width;
}

float viewHeight() {
    return ScreenSize::current().height;
}

// Twice the number of whole images across the view; 0 (nothing drawn) without a usable image,
// never a division by zero.
float fadeScale(int view, int size) {
    // The integer division drops the remainder before doubling: a view of 1024 over an image of
    // 100 gives 10, then 20. An image larger than the view gives 0.
    return size > 0 ? static_cast<float>((view / size) * 2) : 0.0f;
}

} // namespace

// Only pictures the lookup finds loaded are touched; a null result is skipped.
void MomGizmo::dropPicturesUntilShown(Tesk::ResourceManager& resources) {
    for (const char* id : {"IMAGE_SCENE_MOM_WINDOW", "IMAGE_SCENE_MOM_SPLASH"}) {
        if (Tesk::Image* picture = resources.findLoadedImage(id)) {
            picture->dropPixelsUntilDrawn();
        }
    }
}

// A start time of -1 means the window is not showing, and a blink start of -1 means no blink is
// scheduled. Widget scales, the list's size and the close button's position are worked out here
// once from the current zoom and view; the list's and ask button's positions are worked out again
// in updateWidgets and refillQuestions.
MomGizmo::MomGizmo(const std::string& id, Model& model, std::function<void(bool)> setInputEnabled)
    : SceneObject(id, kDepth), mModel(model), mSetInputEnabled(std::move(setInputEnabled)),
      mBrain(*env()->getResourceManager()), mState(SPLASH),
      mWindowImage(image("IMAGE_SCENE_MOM_WINDOW")), mSplashImage(image("IMAGE_SCENE_MOM_SPLASH")),
      mEyelidImage(image("IMAGE_SCENE_MOM_EYELID")), mBrandImage(image("IMAGE_SCENE_MOM_BRAND")),
      mLoadingImage(image("IMAGE_SCENE_MOM_LOADING")), mFlareImage(image("IMAGE_GLOBAL_FLARE")),
      mStartTime(-1.0f), mAnswerTime(0.0f), mBlinkStart(-1.0f), mBlinkEnd(-1.0f) {
    // The scene must not delete this object or its parts when they finish, because they are owned
    // elsewhere and are added again at the next showing.
    setDeleteWhenFinished(false);
    setTopLayer(true);
    setUseCamera(0);
    const float w = viewWidth();
    const float h = viewHeight();
    setBoundary(new TeskLib::Rect(true, w / 2, h / 2, kHugeHit, kHugeHit));
    const float z = zoom();
    Tesk::ResourceManager* resources = env()->getResourceManager();

    mCloseButton = std::make_unique<Tesk::ButtonGizmo>(
        "xbutton", image("IMAGE_SCENE_MOM_X_BUTTON_UP"), image("IMAGE_SCENE_MOM_X_BUTTON_OVER"),
        nullptr, nullptr, kWidgetDepth);
    mCloseButton->setDeleteWhenFinished(false);
    mCloseButton->setTopLayer(true);
    mCloseButton->setUseCamera(0);
    mCloseButton->setScale(z, z);
    // Offsets are in unzoomed units from the view's centre: in an 800 by 600 view at zoom 1 the
    // button stands at 728, 60.
    mCloseButton->setPosition(w / 2 + 328 * z, h / 2 - 240 * z);
    // handleMessage does not react to "hidemom", nor to the list's "askmom" below; the listener
    // for those has to remove the window or call ask().
    mCloseButton->setClickMessage("hidemom");

    const bool japanese = resources->getPrimaryLanguage() == "jp";
    mAskButton = std::make_unique<Tesk::ButtonGizmo>(
        "askbutton", image("IMAGE_SCENE_MOM_ASK_BUTTON"), nullptr, nullptr, nullptr, kWidgetDepth);
    mAskButton->setDeleteWhenFinished(false);
    mAskButton->setTopLayer(true);
    mAskButton->setUseCamera(0);
    // Japanese gets a slightly larger button and larger text: at zoom 2 the scale is 1.5 instead
    // of 1.4.
    mAskButton->setScale((japanese ? 0.75f : 0.7f) * z, (japanese ? 0.75f : 0.7f) * z);
    if (japanese) {
        mAskButton->setTextScale(1.1f * z);
    }
    mAskButton->setFont(font("FONT_OUTLINE_18"));
    mAskButton->setText(resources->hasString("MOM_ASK") ? resources->getString("MOM_ASK")
                                                        : Tesk::UString());

    mList = std::make_unique<Tesk::DroplistGizmo>(
        "", image("IMAGE_SCENE_MOM_DROPLIST_NORMAL"), image("IMAGE_SCENE_MOM_DROPLIST_OVER"),
        image("IMAGE_SCENE_MOM_DROPLIST_CARET"), kListMargin, kWidgetDepth);
    mList->setDeleteWhenFinished(false);
    mList->setTopLayer(true);
    mList->setUseCamera(0);
    mList->setParent(this, true);
    // updateWidgets centres the list by its width, and refillQuestions places the ask button from
    // its width and height.
    mList->setBoundary(new TeskLib::Rect(false, 0, 0, kListWidth * z, kListHeight * z));
    mList->setOpenMode(Tesk::DroplistGizmo::OPEN_DOWN);
    mList->setSelectionMessage("askmom");
    mList->setClickDelay(kListClickDelay);

    mFade = std::make_unique<Tesk::SceneObject>("mom_fade", kWidgetDepth + 1);
    mFade->setDeleteWhenFinished(false);
    mFade->setSecondTopLayer(true);
    mFade->setUseCamera(0);
    mFade->setPosition(w / 2, h / 2);
    Tesk::Image* fadeImage = image("IMAGE_GLOBAL_MOM_FADE_IMG");
    const int iw = fadeImage != nullptr ? fadeImage->getWidth() : 0;
    const int ih = fadeImage != nullptr ? fadeImage->getHeight() : 0;
    auto* fade =
        new ImageDrawable(fadeImage, 255, 0xffffff, 0.0f, fadeScale(static_cast<int>(w), iw),
                          fadeScale(static_cast<int>(h), ih));
    // With additive drawing the tint acts as brightness: black adds nothing and white saturates
    // the picture beneath. tick fades the flash through the colour alone.
    fade->drawMode = Tesk::Graphics::DRAW_MODE_ADDITIVE;
    mFade->setDrawable(fade, true);
    mFade->setVisible(false);

    if (TeskLib::Messenger::exists()) {
        TeskLib::Messenger::instance()->addListener(this);
    }
}

MomGizmo::~MomGizmo() {
    // The messenger is checked again because it may already be gone by the time the window is
    // destroyed.
    if (TeskLib::Messenger::exists()) {
        TeskLib::Messenger::instance()->removeAllRegistrations(this);
    }
    // The parts are lent to a scene only while the window is in one; the owner takes the window
    // out before deleting it.
    for (Tesk::SceneObject* part : {static_cast<Tesk::SceneObject*>(mCloseButton.get()),
                                    static_cast<Tesk::SceneObject*>(mAskButton.get()),
                                    static_cast<Tesk::SceneObject*>(mList.get()), mFade.get()}) {
        removePart(part);
    }
    removeFlares();
    // The list is destroyed with the members, after this body, so it must stop pointing at a
    // parent that is being torn down.
    mList->setParent(nullptr, false);
}

// Each flare leaves its scene before clear() deletes it; otherwise the scene would keep a dangling
// pointer.
void MomGizmo::removeFlares() {
    for (const std::unique_ptr<LensFlare>& flare : mFlares) {
        removePart(flare.get());
    }
    mFlares.clear();
}

Tesk::SceneObject* MomGizmo::clone(TeskLib::CloneMap*) {
    return nullptr;
}

// Nothing to redirect, since clone never makes a copy.
void MomGizmo::remap(const TeskLib::CloneMap&) {
}

float MomGizmo::zoom() const {
    const Tesk::Camera* camera = mModel.getCamera();
    return camera != nullptr ? camera->getBaseZoom() : 1.0f;
}

Tesk::Scene* MomGizmo::levelScene() const {
    LevelModel* level = mModel.getCurrentLevelModel();
    return level != nullptr ? level->getScene() : nullptr;
}

// Goes to the current level's scene and does nothing without a level or when the part is already
// in a scene.
void MomGizmo::addPart(Tesk::SceneObject* part) {
    Tesk::Scene* scene = levelScene();
    if (scene != nullptr && part->getScene() == nullptr) {
        scene->addObject(part);
    }
}

// Asks the part for its own scene instead of the current level, so it works even after the level
// has changed.
void MomGizmo::removePart(Tesk::SceneObject* part) {
    if (part->getScene() != nullptr) {
        part->getScene()->removeObject(part);
    }
}

// A flare is dropped when its tick reports the end or when something else has taken it out of its
// scene. It is removed from the scene before erase, because erase deletes it.
void MomGizmo::tickFlares() {
    for (auto it = mFlares.begin(); it != mFlares.end();) {
        LensFlare* flare = it->get();
        if (flare->getScene() != nullptr && !flare->tick()) {
            ++it;
            continue;
        }
        removePart(flare);
        it = mFlares.erase(it);
    }
}

bool MomGizmo::tick() {
    SceneObject::tick();
    tickFlares();
    if (mStartTime < 0.0f) {
        return false;
    }
    // The flash brightness rises from 0 to 1 over the splash and falls back over the fade. At 1.4
    // s it is 0.5; at 3.55 s it is 1 - 0.75 / 1.5 = 0.5 again; from 4.3 s on the overlay is
    // hidden.
    const float t = now() - mStartTime;
    float a = 0.0f;
    if (t < SPLASH_SECONDS) {
        a = t / SPLASH_SECONDS;
    } else if (t < SPLASH_SECONDS + FLASH_FADE_SECONDS) {
        a = 1.0f - (t - SPLASH_SECONDS) / FLASH_FADE_SECONDS;
    }
    if (a <= 0.0f) {
        mFade->setVisible(false);
        return false;
    }
    mFade->setVisible(true);
    // The same level goes into red, green and blue under full alpha, which gives a grey:
    // brightness 0.5 becomes 127, colour 0xff7f7f7f.
    const uint32_t level = static_cast<uint32_t>(a * 255.0f) & 0xffu;
    // The cast holds because the constructor gives the overlay an ImageDrawable; putting another
    // kind of drawable there would break it.
    static_cast<ImageDrawable*>(mFade->getDrawable())
        ->setColor(0xff000000u | level << 16 | level << 8 | level);
    return false;
}

// Schedules one blink at a time, 5 to 15 s ahead and 0.1 s long. At time 20 with a random 0.5 it
// runs from 30 to 30.1. Once it is past, both times return to -1 and the next call picks a new
// one. A frame gap longer than the blink can skip it.
void MomGizmo::updateBlink(float t) {
    if (mBlinkStart < 0.0f) {
        mBlinkStart = t + 5.0f + random01() * 10.0f;
        mBlinkEnd = mBlinkStart + 0.1f;
    } else if (t > mBlinkEnd) {
        mBlinkStart = -1.0f;
        mBlinkEnd = -1.0f;
    }
}

void MomGizmo::draw(Tesk::Graphics* graphics, Tesk::Camera*) {
    const float t = now();
    updateBlink(t);
    // State changes that depend on time happen while drawing, so the window advances only when it
    // is drawn. The state is set before updateWidgets, which would otherwise leave the widgets
    // out.
    if (mState == SPLASH && mStartTime > 0.0f && t > mStartTime + SPLASH_SECONDS) {
        mState = ASKING;
        updateWidgets();
        addFlare(-100, -110);
        addFlare(100, -110);
    }
    const float w = viewWidth();
    const float h = viewHeight();
    const float z = zoom();
    // Drawn before the window picture, so the turning glow lies behind it. At 14 degrees per
    // second a full turn takes about 26 s. Draw mode and colorization are put back afterwards so
    // the pictures that follow are drawn normally.
    if (t > mStartTime + SPLASH_SECONDS && mFlareImage != nullptr) {
        graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_ADDITIVE);
        graphics->setColorizationEnabled(true);
        graphics->pushTransform();
        graphics->scale(20, 20);
        graphics->rotateDegrees(14 * t);
        graphics->preTranslate(w / 2, h / 2);
        graphics->drawImage(mFlareImage);
        graphics->popTransform();
        graphics->setColorizationEnabled(false);
        graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_NORMAL);
    }
    auto drawImage = [graphics](Tesk::Image* image) {
        if (image != nullptr) {
            graphics->drawImage(image);
        }
    };
    graphics->pushTransform();
    graphics->preScale(z, z);
    graphics->preTranslate(w / 2, h / 2);
    if (mState == SPLASH) {
        drawImage(mSplashImage);
    } else {
        drawImage(mWindowImage);
        // Without a scheduled blink both ends are -1 and the test fails.
        if (mBlinkStart < t && t < mBlinkEnd) {
            graphics->pushTransform();
            graphics->preTranslate(-89 * z, -118 * z);
            drawImage(mEyelidImage);
            graphics->scale(0.96f, 0.96f);
            // This offset adds to the first lid's, so the second lid lands at 98, -115 times the
            // zoom from the window's centre, at 0.96 of the size.
            graphics->preTranslate(187 * z, 3 * z);
            drawImage(mEyelidImage);
            graphics->popTransform();
        }
    }
    if (mState == ASKING) {
        graphics->pushTransform();
        graphics->preTranslate(0, -30 * z);
        drawImage(mBrandImage);
        graphics->popTransform();
    } else if (mState == THINKING) {
        graphics->pushTransform();
        graphics->preTranslate(0, 50 * z);
        graphics->rotate(7 * t);
        drawImage(mLoadingImage);
        graphics->popTransform();
    }
    graphics->popTransform();
    // Checked after drawing, so this frame still shows the thinking picture. Leaving THINKING
    // first makes sure the answer is queued once and not again on the next frame.
    if (mState == THINKING && t > mAnswerTime) {
        mState = ANSWERING;
        showAnswer();
    }
}

// Offsets count from the view's centre: -100, -110 in an 800 by 600 view at zoom 1 gives 300, 190.
// The vector takes ownership before the scene sees the flare.
void MomGizmo::addFlare(float x, float y) {
    if (mScene == nullptr) {
        return;
    }
    const float z = zoom();
    auto* flare = new LensFlare("", 3.0f, 0.15f, 400.0f, kDepth, 0.0f);
    mFlares.emplace_back(flare);
    flare->setDeleteWhenFinished(false);
    flare->setSecondTopLayer(true);
    flare->setTransient(true);
    flare->setUseCamera(0);
    flare->setPosition(viewWidth() / 2 + x * z, viewHeight() / 2 + y * z);
    mScene->addObject(flare);
    flare->tick();
}

// Every showing starts afresh from the splash with a new start time, whatever state the last one
// ended in.
void MomGizmo::handleAdd(Tesk::Scene* scene) {
    SceneObject::handleAdd(scene);
    mState = SPLASH;
    mStartTime = now();
    if (mSetInputEnabled) {
        mSetInputEnabled(false);
    }
    LevelSounds::play("SOUND_SCENE_MOM_MOMSTARTUP", false, 1.0f, "MOM window opening");
    // The fader gets a single tick here and is then destroyed, whereas handleRemove hands its
    // fader to the model's queue.
    MusicFader levelMusicOut(false, false, kMusicFadeSeconds);
    levelMusicOut.tick();
    Tesk::SoundPlayer* player = env()->getSoundPlayer();
    Tesk::Sound* music = env()->getResourceManager()->findLoadedSound("SOUND_SCENE_MOM_MOMMUSIC");
    // Without a player or with the music not loaded, the window opens all the same, only without
    // its own music.
    if (player != nullptr && music != nullptr) {
        player->fadeIn(music, true, kMusicFadeSeconds);
    }
    for (Tesk::SceneObject* part : {static_cast<Tesk::SceneObject*>(mCloseButton.get()),
                                    static_cast<Tesk::SceneObject*>(mAskButton.get()),
                                    static_cast<Tesk::SceneObject*>(mList.get()), mFade.get()}) {
        if (part->getScene() == nullptr) {
            scene->addObject(part);
        }
    }
    // The state is SPLASH, so this takes the three widgets just added out again and leaves only
    // the fade overlay in the scene.
    updateWidgets();
}

void MomGizmo::handleRemove(Tesk::Scene* scene) {
    SceneObject::handleRemove(scene);
    // Marks the window as not showing, which makes tick return early.
    mStartTime = -1.0f;
    // Closing comes before the parts are removed, while the list still has its scene.
    if (mList->getScene() != nullptr) {
        mList->setOpen(false);
    }
    // Input stays off when the game is quitting.
    if (mSetInputEnabled && !env()->isQuitting()) {
        mSetInputEnabled(true);
    }
    for (Tesk::SceneObject* part : {static_cast<Tesk::SceneObject*>(mCloseButton.get()),
                                    static_cast<Tesk::SceneObject*>(mAskButton.get()),
                                    static_cast<Tesk::SceneObject*>(mList.get()), mFade.get()}) {
        removePart(part);
    }
    removeFlares();
    Tesk::SoundPlayer* player = env()->getSoundPlayer();
    Tesk::Sound* music = env()->getResourceManager()->findLoadedSound("SOUND_SCENE_MOM_MOMMUSIC");
    if (player != nullptr && music != nullptr) {
        player->fadeOut(music, kMusicFadeSeconds);
    }
    mModel.enqueue(new MusicFader(true, false, kMusicFadeSeconds));
}

void MomGizmo::mouseDown(Tesk::Mouse*, const TeskLib::Vector2&, int) {
    mList->setOpen(false);
}

void MomGizmo::handleMessage(const std::string& message, TeskLib::MessageSource*, void*) {
    if (message == kNextQuestion) {
        // Goes straight back to asking without another splash; updateWidgets then refills the list
        // with the questions the brain offers now.
        mState = ASKING;
        updateWidgets();
    }
}

void MomGizmo::ask() {
    if (mList->getSelectedItem() == nullptr) {
        return;
    }
    mState = THINKING;
    // Thinking lasts 0.1 to 0.5 s; a random 0.5 gives 0.3 s.
    mAnswerTime = now() + 0.1f + random01() * 0.4f;
    // Takes the widgets off the screen but does not clear the list, so showAnswer can still read
    // the selected entry.
    updateWidgets();
}

void MomGizmo::reset(bool refresh) {
    mBrain.reset();
    if (refresh) {
        updateWidgets();
    }
    // Runs with or without refresh, after the brain's reset, so the list does not keep questions
    // from before it.
    refillQuestions();
}

// Clears the list before filling it, so repeated calls add no duplicates. Each item's id is the
// question's id in UTF-8, which showAnswer later hands to the brain.
void MomGizmo::refillQuestions() {
    const float z = zoom();
    mList->clearItems();
    Tesk::Font* itemFont = font("FONT_OUTLINE_26");
    for (int i = 0; i < mBrain.getQuestionCount(); ++i) {
        const Tesk::UString id = mBrain.getQuestionId(i);
        mList->addItem(id.toUtf8(), mBrain.getQuestionText(id), itemFont, 0.6f * z);
    }
    const Tesk::Image* askImage = image("IMAGE_SCENE_MOM_ASK_BUTTON");
    const int askWidth = askImage != nullptr ? askImage->getWidth() : 0;
    const TeskLib::Vector2 at = mList->getPosition();
    // Placed from the list's current position, so the list must be positioned first. With the list
    // at 175, 310, sized 450 by 23, an image 120 wide and zoom 1, the button goes to 700, 321.5.
    mAskButton->setPosition(at.x + mList->getWidth() + static_cast<float>(askWidth / 2) + 15 * z,
                            at.y + mList->getHeight() * 0.5f);
}

// Takes all three widgets out whatever the state, then puts them back only while asking. Calling
// it repeatedly is therefore harmless.
void MomGizmo::updateWidgets() {
    const float z = zoom();
    for (Tesk::SceneObject* part : {static_cast<Tesk::SceneObject*>(mAskButton.get()),
                                    static_cast<Tesk::SceneObject*>(mList.get()),
                                    static_cast<Tesk::SceneObject*>(mCloseButton.get())}) {
        removePart(part);
    }
    // Set before refillQuestions, which reads this position for the ask button.
    mList->setPosition(viewWidth() / 2 - 0.5f * mList->getWidth(), viewHeight() / 2 + 10 * z);
    if (mState == ASKING) {
        refillQuestions();
        addPart(mAskButton.get());
        addPart(mList.get());
        addPart(mCloseButton.get());
    }
}

void MomGizmo::showAnswer() {
    Tesk::DroplistItem* selected = mList->getSelectedItem();
    if (selected == nullptr) {
        return;
    }
    const std::string question = selected->getId();
    const Tesk::UString answer = mBrain.ask(question.c_str());
    // For "A|B|C" the queue gets a swap bringing in A, then for each page a display loop that
    // waits for a click and a swap to the next: seven movies in all.
    const std::vector<Tesk::UString> pages = Tesk::splitUString(answer, "|");
    const size_t n = pages.size();
    for (size_t i = 0; i < n; ++i) {
        if (i == 0) {
            Model::Substitutions first;
            first["SIGN_TEXT1"] = pages[0];
            first["SIGN_TEXT2"] = Tesk::UString();
            mModel.enqueueMovie("MomTextSwap_swap", &first, true, false, false);
        }
        Model::Substitutions loop;
        // SIGN_TEXT2 carries the page being shown and SIGN_TEXT1 the one coming next. On the last
        // page the next text is empty, so its swap ends on a blank sign.
        loop["SIGN_TEXT2"] = pages[i];
        loop["SIGN_TEXT1"] = i + 1 < n ? pages[i + 1] : Tesk::UString();
        mModel.enqueueMovieWith("MomTextSwap_displayloop", &loop, true, new ClickWaiter(), true);
        mModel.enqueueMovie("MomTextSwap_swap", &loop, true, false, false);
    }
    // Queued even for an answer without a page, so the window goes back to asking.
    mModel.enqueue(new MessageSender(kNextQuestion));
    // The question's own id goes out as a message last, after the window has been told to ask
    // again, so listeners can react to that particular question.
    mModel.enqueue(new MessageSender(question));
}

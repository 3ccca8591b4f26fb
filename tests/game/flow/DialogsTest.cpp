// The world map's profile dialogs and the level's dialogs, popups, tooltips and level
// information popups, driven by the controllers' messages without a window: what is shown, what
// the typed name becomes, what the profile store holds afterwards, and that a dialog holds the
// level (time scale 0, clicks caught) until it closes.
#include "engine/core/Font.h"
#include "engine/core/KeyboardListener.h"
#include "engine/core/Mouse.h"
#include "engine/lib/MessageSource.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/Rect.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/InputFieldGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/effects/ImageDrawable.h"
#include "game/flow/Controller.h"
#include "game/flow/GameScreenDialogs.h"
#include "game/flow/LevelController.h"
#include "game/flow/Model.h"
#include "game/flow/WorldController.h"
#include "game/flow/Zav.h"
#include "game/flow/ZavLevelFlow.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelHud.h"
#include "game/levels/LevelModel.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/LevelInfoGizmo.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "game/meta/PopupGizmo.h"
#include "game/meta/ProfileGizmo.h"
#include "game/meta/ToolTip.h"
#include "support/InputDriver.h"
#include "support/NullGraphics.h"
#include "support/RecordingGraphics.h"
#include "support/TestMedia.h"

#include "engine/scene/SceneTestKit.h"
#include "game/meta/MetaTestKit.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Texts plus one usable font for every font id and one image for every image id, so labels, the
// name field and the popups' buttons exist.
class DialogResources : public metatest::Texts {
public:
    // Callers get bare pointers to members of this object, so it has to outlive the labels and
    // buttons built from them.
    Tesk::Font* findUsableFont(const std::string&) override { return font.get(); }
    // One picture of a wide button's size for every image id, so buttons have their size.
    Tesk::Image* findLoadedImage(const std::string&) override { return &image; }
    testmedia::TestImage image{"image", 200, 56};
    // Declared before the font because the font is made from its address: members are initialised
    // in this order and destroyed in reverse, so the loader is there for the font's whole life.
    scenetest::TestLoader loader;
    std::unique_ptr<Tesk::Font> font = scenetest::makeFont(&loader);
};

// Forwards the buttons' messages to the world map controller, as the game controller does.
class Forwarder : public TeskLib::MessageListener {
public:
    // Registers itself at once, so the Messenger must already have been created. The fixture
    // therefore builds the forwarder last.
    explicit Forwarder(WorldController* world) : mWorld(world) {
        TeskLib::Messenger::instance()->addListener(this);
    }
    // Reaches for the Messenger again, so this must run before Messenger::destroy().
    ~Forwarder() override { TeskLib::Messenger::instance()->removeListener(this); }
    void handleMessage(const std::string& message, TeskLib::MessageSource* source,
                       void* data) override {
        mWorld->messageReceived(message, source, data);
    }

private:
    // Borrowed from the fixture, never deleted here.
    WorldController* mWorld;
};

// Builds the game's singletons by hand round a world scene without a window. Tests call the
// dialogs directly or click their buttons; a click travels as a message through the Messenger to
// the Forwarder and on to the WorldController, which changes dialogs and profiles. Results are
// then read from the dialogs, the profile factory and the fake store.
class DialogsTest : public metatest::MetaFixture {
protected:
    // The order matters. The Messenger comes first because the forwarder registers with it at the
    // end. Resources, sounds and graphics are set in the environment before Zav is created, so
    // they are in place for whatever is built from then on. The world level and the WORLD state
    // come last because they need Zav's model.
    DialogsTest() {
        TeskLib::Messenger::create();
        env.setResourceManager(&resources);
        env.setSoundPlayer(&sounds);
        env.setGraphics(&graphics);
        PlayerProfileFactory::create();
        Zav::create();
        model = Zav::instance()->getModel();
        // The cast gives null if the model holds some other kind of dialogs.
        // TheGameInstallsTheRealDialogs tests for that; the other tests use the pointer without
        // checking.
        dialogs = dynamic_cast<GameScreenDialogs*>(model->getDialogs());
        auto* world = new LevelModel();
        world->setScene(&worldScene);
        // The level is handed over in a LevelModelPtr and the fixture never deletes it. The scene
        // it points at stays the fixture's own.
        model->setWorldLevel(LevelModelPtr(world));
        model->setState(GameState::WORLD);
        forwarder = std::make_unique<Forwarder>(&controller);
    }
    // Takes things down in the reverse order: the forwarder while the Messenger can still remove
    // it, then Zav with its model, and the Messenger last.
    ~DialogsTest() override {
        forwarder.reset();
        Zav::destroy();
        TeskLib::Messenger::destroy();
    }
    // Feeds the name field directly, one key press per character, past the controllers. The cast
    // to unsigned char keeps a byte above 127 from arriving as a negative character code.
    void type(const std::string& text) {
        for (char c : text) {
            dialogs->getNameField()->keyDown(static_cast<unsigned char>(c),
                                             Tesk::KeyboardListener::KEY_OTHER, 0);
        }
    }
    PlayerProfileFactory* profiles() { return PlayerProfileFactory::instance(); }

    DialogResources resources;
    testmedia::QuietSoundPlayer sounds;
    NullGraphics graphics;
    // A member, so it is destroyed after the destructor's body has run. The world level's scene
    // therefore still exists while Zav::destroy() takes the model down.
    Tesk::Scene worldScene{"world", false};
    // Belongs to Zav and is valid until Zav::destroy(); the same goes for the dialogs below, which
    // belong to the model.
    Model* model = nullptr;
    GameScreenDialogs* dialogs = nullptr;
    WorldController controller;
    std::unique_ptr<Forwarder> forwarder;
};

TEST_F(DialogsTest, TheGameInstallsTheRealDialogs) {
    ASSERT_NE(dialogs, nullptr);
}

// The letters go straight into the field, but Enter goes through the game controller, so this also
// checks that the controller passes the key on to the open dialog and that the dialog confirms.
TEST_F(DialogsTest, ANameTypedAndEnterBecomesTheProfileOfTheSlot) {
    dialogs->showNewProfileDialog(0);
    ASSERT_TRUE(dialogs->isNewProfileDialogShown());
    // The field draws round its position: all of it on the screen.
    Tesk::InputFieldGizmo* field = dialogs->getNameField();
    // The position is the field's centre, so it reaches half its width to either side.
    const float half = static_cast<float>(field->getWidth()) / 2.0f;
    EXPECT_GE(field->getPosition().x - half, 0.0f);
    EXPECT_LE(field->getPosition().x + half, static_cast<float>(graphics.getWidth()));
    type("Ann");
    Zav::instance()->getController()->onKeyDown('\r', Tesk::KeyboardListener::KEY_RETURN, 0);
    ASSERT_NE(profiles()->getProfile(0), nullptr);
    EXPECT_STREQ(profiles()->getProfile(0)->getName().toUtf8(), "Ann");
    EXPECT_FALSE(dialogs->isNewProfileDialogShown());
    // Looked up in the fake store and not in the factory, because a profile that exists only in
    // memory would pass the checks above and still be lost.
    EXPECT_NE(store.onDisk.count(PlayerProfile::recordKey(0)), 0u) << "written to disk";

    // A different, still empty slot: the field must not carry "Ann" over from the showing before.
    dialogs->showNewProfileDialog(2);
    EXPECT_STREQ(dialogs->getNameField()->getText().toUtf8(), "") << "a second showing is empty";
}

TEST_F(DialogsTest, TheNameFieldRefusesWhatTheRecordCannotHold) {
    struct Case {
        const char* typed;
        const char* name; // what the field holds
        bool accepted;
    };
    // The first two rows are filtered key by key: the comma of "Bo,b" is dropped and typing goes
    // on, which leaves "Bob". Three spaces do get into the field, but they make no name, so that
    // row is refused only when the whole text is judged.
    const Case cases[] = {
        {"Bo,b", "Bob", true},
        {"abcdefghijklmnopq", "abcdefghijklmnop", true}, // the 17th character is refused
        {"   ", "   ", false},
    };
    // Every round closes the dialog without confirming, so slot 1 stays empty. The check after the
    // loop that nothing is stored relies on that.
    for (const Case& c : cases) {
        dialogs->showNewProfileDialog(1);
        type(c.typed);
        EXPECT_STREQ(dialogs->getNameField()->getText().toUtf8(), c.name) << c.typed;
        // The two getters must agree: a name comes back exactly when there is no problem to
        // report.
        EXPECT_EQ(!dialogs->getNewProfileName().empty(), c.accepted) << c.typed;
        EXPECT_EQ(dialogs->getNameProblem().empty(), c.accepted) << c.typed;
        dialogs->closeNewProfileDialog();
    }
    // Pasted or otherwise set text is checked all the same, and nothing is stored.
    dialogs->showNewProfileDialog(1);
    // setText() does not go through the key presses, so the tab gets into the field. Confirming
    // has to judge the whole text again and cannot rely on the filter for typed characters.
    dialogs->getNameField()->setText(Tesk::UString("a\tb"));
    dialogs->confirmNewProfileDialog();
    EXPECT_EQ(profiles()->getProfile(1), nullptr);
    EXPECT_TRUE(dialogs->isNewProfileDialogShown()) << "stays open showing why";
    EXPECT_FALSE(dialogs->getNameProblem().empty());
}

// Slots 0 and 2 are filled and slot 1 is left empty, so one showing covers both kinds of slot, and
// an empty slot between filled ones must not shift the others.
TEST_F(DialogsTest, TheSelectionShowsDeleteButtonsOnlyForFilledSlotsAndSelects) {
    profiles()->createProfile(0, "Ann");
    profiles()->createProfile(2, "Cy");
    dialogs->showProfileSelection();
    ASSERT_TRUE(dialogs->isProfileSelectionShown());
    const bool filled[] = {true, false, true};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dialogs->getDeleteButton(i)->isVisible(), filled[i]) << i;
        EXPECT_TRUE(dialogs->getSlotButton(i)->isVisible()) << i;
        EXPECT_EQ(dialogs->getSlotButton(i)->getScene(), &worldScene) << i;
    }
    // The click is a message that reaches the WorldController through the Forwarder, so this
    // checks the whole way from button to current profile.
    dialogs->getSlotButton(2)->click();
    EXPECT_FALSE(dialogs->isProfileSelectionShown());
    EXPECT_EQ(profiles()->getCurrentProfile(), profiles()->getProfile(2));

    // The same kind of button does something else on an empty slot: there is nothing to select, so
    // the name dialog opens.
    dialogs->showProfileSelection();
    dialogs->getSlotButton(1)->click();
    EXPECT_TRUE(dialogs->isNewProfileDialogShown()) << "an empty slot asks for a name";
}

TEST_F(DialogsTest, TheWorldMapShowsTheCurrentPlayerOnlyWhenThereAreTwoOrMore) {
    struct Case {
        int create; // slot filled before the update, -1 for none
        int current;
        int shown; // the button's slot, -1 hidden
    };
    // The rows build on each other because profiles stay. No profile: hidden. Slot 0 alone:
    // hidden, as there is nobody to tell apart. Slot 2 added and made current: shows 2. Back to
    // slot 0 with two profiles: shows 0.
    const Case cases[] = {{-1, -1, -1}, {0, 0, -1}, {2, 2, 2}, {-1, 0, 0}};
    for (const Case& c : cases) {
        if (c.create >= 0) {
            profiles()->createProfile(c.create, "P" + std::to_string(c.create));
        }
        if (c.current >= 0) {
            profiles()->setCurrentProfile(c.current);
        }
        dialogs->updateProfileGizmo();
        // Counted by id so that a second gizmo, added by a repeated update, would be noticed. The
        // first row expects one too: with no profile the gizmo exists but is hidden.
        int count = 0;
        for (Tesk::SceneObject* object : worldScene.getObjects()) {
            count += object->getId() == "profilegizmo" ? 1 : 0;
        }
        EXPECT_EQ(count, 1) << "made once, owned by the world scene";
        auto* gizmo = worldScene.findAs<ProfileGizmo>("profilegizmo");
        ASSERT_NE(gizmo, nullptr);
        EXPECT_EQ(gizmo->getSlot(), c.shown) << c.create << " " << c.current;
        EXPECT_EQ(gizmo->isVisible(), c.shown >= 0);
        if (c.shown >= 0) {
            // It shows who is playing and takes no clicks. Without the camera it keeps its place
            // on the screen while the map scrolls.
            EXPECT_FALSE(gizmo->isEnabled());
            EXPECT_FALSE(gizmo->usesCamera());
            EXPECT_EQ(gizmo->getPosition().x, 140.0f);
            // Measured from the view's height: 600 high gives y = 530.
            EXPECT_EQ(gizmo->getPosition().y, static_cast<float>(graphics.getHeight() - 70));
        }
    }
}

TEST_F(DialogsTest, DeletingAsksFirstAndRemovesOnlyOnYes) {
    profiles()->createProfile(0, "Ann");
    profiles()->createProfile(1, "Bo");
    dialogs->showProfileSelection();
    dialogs->getDeleteButton(1)->click();
    // The question is put in the same dialog as the level's retry question, which is why the skip
    // level dialog is the one to look for.
    ASSERT_TRUE(dialogs->isSkipLevelDialogShown());
    EXPECT_FALSE(dialogs->isProfileSelectionShown());
    EXPECT_NE(profiles()->getProfile(1), nullptr) << "nothing deleted before the answer";

    // The answers are found by the message they send. Both pointers are kept, and "yes" is clicked
    // only after "no" has closed the dialog and the question was asked again, so the dialog must
    // reuse its buttons and not build new ones.
    Tesk::ButtonGizmo* no = nullptr;
    Tesk::ButtonGizmo* yes = nullptr;
    for (Tesk::SceneObject* object : worldScene.getObjects()) {
        if (auto* button = dynamic_cast<Tesk::ButtonGizmo*>(object)) {
            if (button->getClickMessage() == "deleteprofileno") {
                no = button;
            } else if (button->getClickMessage() == "deleteprofileyes") {
                yes = button;
            }
        }
    }
    ASSERT_NE(no, nullptr);
    ASSERT_NE(yes, nullptr);
    no->click();
    EXPECT_NE(profiles()->getProfile(1), nullptr);
    EXPECT_TRUE(dialogs->isProfileSelectionShown());

    // "No" brought the selection back, so the delete button can be clicked again at once.
    dialogs->getDeleteButton(1)->click();
    yes->click();
    EXPECT_EQ(profiles()->getProfile(1), nullptr);
    // The record has to leave the store as well; otherwise the player would still be there to load
    // later.
    EXPECT_EQ(store.onDisk.count(PlayerProfile::recordKey(1)), 0u);
    EXPECT_NE(profiles()->getProfile(0), nullptr);
    // The open selection must follow the deletion: slot 1 is now empty and loses its delete
    // button.
    EXPECT_FALSE(dialogs->getDeleteButton(1)->isVisible());
    EXPECT_FALSE(dialogs->isSkipLevelDialogShown());
}

TEST_F(DialogsTest, ClosingWhatIsNotShownDoesNothingAndASceneGoingTakesTheParts) {
    // Nothing has been shown yet, so these calls meet dialogs without any open part, and the name
    // asked for below is simply empty.
    dialogs->closeProfileSelection();
    dialogs->closeNewProfileDialog();
    dialogs->closeSkipLevelDialog();
    EXPECT_EQ(dialogs->getNewProfileName(), "");
    {
        // This scene ends at the closing brace while the selection still has its parts in it. The
        // dialogs live on and have to notice; the fixture's destructor later takes them down,
        // which would fail on parts the scene had deleted.
        Tesk::Scene shortLived("short", false);
        auto* level = new LevelModel();
        level->setScene(&shortLived);
        model->setWorldLevel(LevelModelPtr(level));
        dialogs->showProfileSelection();
        ASSERT_TRUE(dialogs->isProfileSelectionShown());
        // The level points at shortLived, so the model lets go of it before the scene ends.
        model->setWorldLevel(nullptr);
    }
    EXPECT_FALSE(dialogs->isProfileSelectionShown()) << "parts lent, never deleted by the scene";
}

// --- the level's dialogs ---

// A level button under the dialogs, and the level controller on the real level flow.
class LevelDialogsTest : public DialogsTest {
protected:
    // The base constructor has already run, so Zav, the model and the world level exist. It adds a
    // button to be covered by dialogs, a current profile for the skips, and the level's entry in
    // the LevelFactory.
    LevelDialogsTest() : levelController(std::make_unique<ZavLevelFlow>()) {
        levelButton =
            new Tesk::ButtonGizmo("levelbutton", nullptr, nullptr, nullptr, nullptr, 1.0f);
        levelButton->setUseCamera(0);
        levelButton->setBoundary(new TeskLib::Rect(true, 0.0f, 0.0f, 60.0f, 60.0f));
        levelButton->setPosition(100.0f, 100.0f);
        // The scene takes the button and the fixture never deletes it. A test that removes it from
        // the scene must delete it itself.
        worldScene.addObject(levelButton);
        model->getWorldLevel()->setAllowSkip(true);
        profiles()->createProfile(0, "Ann");
        profiles()->setCurrentProfile(0);
        LevelFactory::create();
        LevelFactory::instance()->registerLevel("TestLevel", model->getWorldLevel());
    }
    // Runs before the base destructor, so the model can still be asked for the level to
    // unregister. The factory goes after that.
    ~LevelDialogsTest() override {
        if (LevelFactory::exists()) {
            LevelFactory::instance()->unregisterLevel(model->getWorldLevel());
            LevelFactory::destroy();
        }
    }
    // Calls the level controller directly, past the Messenger, with no source and no data. The
    // effect is there as soon as the call returns.
    void send(const std::string& message) {
        levelController.messageReceived(message, nullptr, nullptr);
    }
    float timeScale() { return Zav::instance()->getTimeScale(); }
    // Asks the model what a click at the button's position would meet. It is levelButton as long
    // as nothing covers it.
    Tesk::SceneObject* underLevelButton() {
        return model->objectAt(TeskLib::Vector2(100.0f, 100.0f));
    }

    LevelController levelController;
    // Set to null by the test that deletes the button.
    Tesk::ButtonGizmo* levelButton = nullptr;
};

TEST_F(LevelDialogsTest, EachDialogHoldsTheLevelUntilItCloses) {
    struct Case {
        const char* open;
        const char* close;
        const char* popupId; // the popup opened, or null for the model's dialogs
    };
    const Case cases[] = {
        {"restartlevel", "restartlevelno", nullptr},
        {"showocdcriteria", "hideocdcriteria", nullptr},
        {"showmom", "hidecomecloserpopup", "comecloserpopup"},
        {"undeleteconfirm", "undeletecancel", nullptr},
    };
    for (const Case& c : cases) {
        // Checked before opening, so that a different answer afterwards can only come from the
        // dialog. It also shows that the row before left nothing behind.
        ASSERT_EQ(underLevelButton(), levelButton) << c.open;
        send(c.open);
        // "showmom" opens a popup, an object of its own in the scene. The other three belong to
        // the model's dialogs, so there are two ways to ask whether something is shown.
        const bool shown = c.popupId != nullptr
                               ? worldScene.findAs<PopupGizmo>(c.popupId) != nullptr
                               : model->getDialogs()->isLevelDialogShown();
        EXPECT_TRUE(shown) << c.open;
        EXPECT_EQ(timeScale(), 0.0f) << c.open;
        EXPECT_TRUE(Zav::instance()->isInputDisabled()) << c.open;
        // Stopping time is not enough: a click at that place must land on the dialog and not on
        // the button beneath it.
        EXPECT_NE(underLevelButton(), levelButton) << c.open << ": the dialog catches the click";
        send(c.close);
        EXPECT_FALSE(model->getDialogs()->isLevelDialogShown()) << c.close;
        if (c.popupId != nullptr) {
            EXPECT_EQ(worldScene.find(c.popupId), nullptr) << c.close;
        }
        EXPECT_EQ(timeScale(), 1.0f) << c.close;
        EXPECT_FALSE(Zav::instance()->isInputDisabled()) << c.close;
        EXPECT_EQ(underLevelButton(), levelButton) << c.close;
        Zav::instance()->setMiceEnabled(true, false);
    }
}

TEST_F(LevelDialogsTest, TheUndeleteDialogAsksYesOrNo) {
    // The texts must be in the table before the dialog looks them up.
    resources.add("YES_BUTTON_TEXT", "Yes");
    resources.add("NO_BUTTON_TEXT", "No");
    model->getDialogs()->showUndeleteDialog();
    const struct {
        const char* text;
        const char* message;
    } buttons[] = {{"Yes", "undeletenow"}, {"No", "undeletecancel"}};
    // Index 0 is the answer that goes ahead and index 1 the one that cancels, with text and
    // message checked together so that they cannot be swapped against each other.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(dialogs->getUndeleteButton(i)->getClickMessage(), buttons[i].message) << i;
        EXPECT_EQ(dialogs->getUndeleteButton(i)->getScene(), &worldScene) << i;
        EXPECT_STREQ(dialogs->getUndeleteButton(i)->getText().toUtf8(), buttons[i].text) << i;
    }
}

// Every dialog that asks puts its buttons in one order: the one that goes back on the left, the
// one that goes on on the right (as the name entry always had them; the retry question once had
// them the other way round).
TEST_F(LevelDialogsTest, EveryDialogPutsTheAnswerThatGoesBackLeftOfTheOneThatGoesOn) {
    struct Case {
        const char* what;
        std::function<void()> open;
        const char* back;
        const char* on;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"the name entry", [this] { dialogs->showNewProfileDialog(1); }, "cancelplayerprofile",
         "newplayerprofile", [this] { dialogs->closeNewProfileDialog(); }},
        {"the retry question", [this] { send("restartlevel"); }, "restartlevelno",
         "restartlevelyes", [this] { send("restartlevelno"); }},
        {"deleting a player",
         [this] {
             // The question can only be reached through the selection, so that is opened first and
             // left by the click. When closing, both dialogs are named; closing one that is not
             // shown does nothing.
             dialogs->showProfileSelection();
             dialogs->getDeleteButton(0)->click();
         },
         "deleteprofileno", "deleteprofileyes",
         [this] {
             dialogs->closeSkipLevelDialog();
             dialogs->closeProfileSelection();
         }},
        {"the undelete question", [this] { send("undeleteconfirm"); }, "undeletecancel",
         "undeletenow", [this] { send("undeletecancel"); }},
        {"a popup with two buttons",
         [this] {
             // The button passed first is the one that stands on the right, so the answer that
             // goes on is given before the one that goes back.
             dialogs->showPopup("askpopup", "TITLE", "BODY", "YES_BUTTON_TEXT", "askyes",
                                "NO_BUTTON_TEXT", "askno");
         },
         "askno", "askyes", [this] { dialogs->removePopup("askpopup"); }},
    };
    // Hidden buttons are passed over because closed or unused ones may still be in the scene. That
    // lets the same search show, after closing, that the dialog is gone.
    auto buttonSending = [this](const std::string& message) -> Tesk::ButtonGizmo* {
        for (Tesk::SceneObject* object : worldScene.getObjects()) {
            auto* button = dynamic_cast<Tesk::ButtonGizmo*>(object);
            if (button != nullptr && button->isVisible() && button->getClickMessage() == message) {
                return button;
            }
        }
        return nullptr;
    };
    for (const Case& c : cases) {
        c.open();
        Tesk::ButtonGizmo* back = buttonSending(c.back);
        Tesk::ButtonGizmo* on = buttonSending(c.on);
        ASSERT_NE(back, nullptr) << c.what;
        ASSERT_NE(on, nullptr) << c.what;
        EXPECT_LT(back->getPosition().x, on->getPosition().x)
            << c.what << ": \"" << c.back << "\" stands at " << back->getPosition().x
            << ", \"" << c.on << "\" at " << on->getPosition().x;
        // Left and right mean something only when both stand in one row.
        EXPECT_EQ(back->getPosition().y, on->getPosition().y) << c.what;
        c.close();
        EXPECT_EQ(buttonSending(c.on), nullptr) << c.what << " stays open";
    }
}

TEST_F(LevelDialogsTest, SkipsFollowTheFurthestIslandAndWhatWasUsed) {
    struct Case {
        int lastIsland;
        int skipped;
        int remaining;
    };
    // The rows fit three skips for each island reached, counted from 0, up to twelve, less those
    // used and never below zero. Island 1 with 2 used: 2 * 3 - 2 = 4. Island 4 gives 12, as island
    // 3 does. Island 0 with 5 used would be -2 and gives 0.
    const Case cases[] = {{0, 0, 3}, {1, 2, 4}, {3, 0, 12}, {4, 0, 12}, {2, 9, 0}, {0, 5, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(GameScreenDialogs::skipsRemaining(c.lastIsland, c.skipped), c.remaining)
            << c.lastIsland << " " << c.skipped;
    }
    profiles()->clearCurrent();
    EXPECT_EQ(dialogs->getSkipsRemaining(), 0) << "no profile, no skips";
}

TEST_F(LevelDialogsTest, TheSkipPartShowsOnlyWhereSkippingIsAllowed) {
    struct Case {
        bool allowSkip;
        int used; // of the 3 the first island allows
        bool freeCamera;
        bool skipButton, skipsLabel, noSkipsLabel;
    };
    // In order of skips used: a profile never gets them back.
    const Case cases[] = {
        {true, 0, false, true, true, false},   {false, 0, false, false, false, false},
        {true, 3, false, false, true, true},   {true, 3, true, true, true, true},
        {false, 3, true, false, false, false},
    };
    resources.add("SKIPS_REMAINING", "Skips left: %d");
    for (const Case& c : cases) {
        PlayerProfile* profile = profiles()->getCurrentProfile();
        // Tops the profile up to the wanted number. The first two rows add nothing, the third adds
        // Level0 to Level2, and the last two find three already used.
        for (int i = profile->getSkippedLevelCount(); i < c.used; ++i) {
            profile->skipLevel("Level" + std::to_string(i));
        }
        model->getWorldLevel()->setAllowSkip(c.allowSkip);
        // Set in every round because it stays in the environment. With it on, the skip button
        // shows even with no skips left, as in the fourth row, but not where the level forbids
        // skipping, as in the last.
        env.setFreeCameraMode(c.freeCamera);
        send("restartlevel");
        ASSERT_TRUE(dialogs->isSkipLevelDialogShown());
        EXPECT_EQ(dialogs->getSkipButton()->isVisible(), c.skipButton)
            << c.allowSkip << c.used << c.freeCamera;
        EXPECT_EQ(dialogs->getSkipsLabel()->isVisible(), c.skipsLabel) << c.allowSkip << c.used;
        EXPECT_EQ(dialogs->getNoSkipsLabel()->isVisible(), c.noSkipsLabel) << c.allowSkip << c.used;
        // The text is filled in even where the label is hidden: 3 used gives "Skips left: 0".
        EXPECT_EQ(dialogs->getSkipsLabel()->getSourceText().toUtf8(),
                  "Skips left: " + std::to_string(3 - c.used));
        send("restartlevelno");
    }
}

// The view of a 1280 by 720 window: 600 virtual pixels high, as every window.
class WideGraphics : public NullGraphics {
public:
    // 1280 * 600 / 720 is 1066.67, rounded to 1067.
    int getWidth() override { return 1067; }
};

// Compares layouts as lists of strings, one string per scene object, so a failed comparison prints
// the places that differ.
class DialogLayoutTest : public LevelDialogsTest {
protected:
    // Where every object of the scene stands and how far its picture is stretched.
    std::vector<std::string> places() {
        // The strings follow the scene's order of objects, so two lists are equal only if the
        // objects were also added in the same order. Objects without an ImageDrawable get a
        // stretch of 0. Rounding to two and three decimals hides tiny float differences.
        std::vector<std::string> out;
        for (Tesk::SceneObject* object : worldScene.getObjects()) {
            const auto* image = dynamic_cast<const ImageDrawable*>(object->getDrawable());
            char line[96];
            std::snprintf(line, sizeof line, "%.2f,%.2f x%.3f,%.3f", object->getPosition().x,
                          object->getPosition().y, image ? image->getScaleX() : 0.0f,
                          image ? image->getScaleY() : 0.0f);
            out.push_back(line);
        }
        return out;
    }
    // Each dialog shown alone in turn: profile selection, name entry, level dialog, undelete.
    std::vector<std::vector<std::string>> showEachDialog() {
        std::vector<std::vector<std::string>> shots;
        // The order of the four pictures matters to the caller: index 2 is the level dialog, which
        // the resize test compares with the one left open.
        dialogs->showProfileSelection();
        shots.push_back(places());
        dialogs->closeProfileSelection();
        dialogs->showNewProfileDialog(1);
        shots.push_back(places());
        dialogs->closeNewProfileDialog();
        send("restartlevel");
        shots.push_back(places());
        send("restartlevelno");
        dialogs->showUndeleteDialog();
        shots.push_back(places());
        dialogs->closeUndeleteDialog();
        return shots;
    }
};

TEST_F(DialogLayoutTest, AResizePlacesEveryDialogAsIfBuiltForTheNewSize) {
    const auto narrow = showEachDialog(); // all four built at 800 by 600
    send("restartlevel");                 // and one shown through the change
    dialogs->showPopup("testpopup", "TITLE", "BODY", "OK", "ok", "", "");
    auto* popup = worldScene.findAs<PopupGizmo>("testpopup");
    ASSERT_NE(popup, nullptr);
    // 400 is the middle of the 800 wide view. The distance from it must survive the resize.
    const float buttonFromCentre = popup->getButton1()->getPosition().x - 400.0f;
    WideGraphics wide;
    env.setGraphics(&wide);
    // Puts the fixture's graphics back even when an ASSERT leaves the test early. It is declared
    // after the wide view and so runs before that is destroyed; the environment never points at a
    // view that is gone.
    struct Restore {
        FakeEnvironment& env;
        Tesk::Graphics* graphics;
        ~Restore() { env.setGraphics(graphics); }
    } restore{env, &graphics};
    Zav::instance()->resize(800, 600, 1280, 720); // what the environment calls after a resize
    // Half of 1067 in whole pixels: 533, not 533.5.
    EXPECT_FLOAT_EQ(popup->getPosition().x, 533.0f);
    EXPECT_FLOAT_EQ(popup->getButton1()->getPosition().x - 533.0f, buttonFromCentre);
    // Removed before the picture is taken, because the freshly built level dialog it is compared
    // with has no popup beside it.
    dialogs->removePopup("testpopup");
    const auto shownThrough = places();
    send("restartlevelno");
    const auto resized = showEachDialog();
    // The same dialogs built at the new size.
    model->setDialogs(std::make_unique<GameScreenDialogs>(model));
    // The old dialogs have been replaced, so the fixture's pointer must be fetched again before
    // showEachDialog() uses it.
    dialogs = dynamic_cast<GameScreenDialogs*>(model->getDialogs());
    const auto fresh = showEachDialog();
    ASSERT_EQ(fresh.size(), 4u);
    for (size_t i = 0; i < fresh.size(); ++i) {
        // Without this the next check would prove little: if nothing depended on the width, a
        // resize that did nothing would pass too.
        EXPECT_NE(narrow[i], fresh[i]) << "dialog " << i << " stands where it stood 800 wide";
        EXPECT_EQ(resized[i], fresh[i]) << "dialog " << i;
    }
    // The dialog that stayed open through the resize must end where a new one is built, not just
    // those closed and shown again.
    EXPECT_EQ(shownThrough, fresh[2]);
}

TEST_F(DialogLayoutTest, AResizeFitsTheLetterboxToTheNewSizeWithoutMovingItsSlideOn) {
    Tesk::Scene scene("level", false);
    LevelModel* level = new LevelModel();
    level->setScene(&scene);
    // Registered first, then made the next level; changing the state to LEVEL is what makes it the
    // current one, as the ASSERT below confirms.
    LevelFactory::instance()->registerLevel("Level1", level);
    model->setNextLevel(LevelModelPtr(level));
    model->setState(GameState::LEVEL);
    ASSERT_EQ(model->getLevel(), level);
    level->setLetterboxed(true, false);
    for (int i = 0; i < 5; ++i) {
        Zav::instance()->update(); // the bars slide in by a step each update
    }
    const float factor = level->getHud().getLetterboxFactor();
    // Strictly between 0 and 1 means the bars are still on their way, so a resize that restarted
    // or finished the slide would be noticed.
    EXPECT_GT(factor, 0.0f);
    EXPECT_LT(factor, 1.0f);
    // A copy, so that it still holds the old values after the resize.
    const TeskLib::Rect before = level->getLetterboxRect();
    WideGraphics wide;
    env.setGraphics(&wide);
    Zav::instance()->resize(800, 600, 1280, 720);
    EXPECT_FLOAT_EQ(level->getHud().getLetterboxFactor(), factor);
    const TeskLib::Rect after = level->getLetterboxRect();
    // The width follows the new view. Top and bottom stay, because both views are 600 high and the
    // slide has not moved.
    EXPECT_FLOAT_EQ(after.getWidth(), 1067.0f);
    EXPECT_FLOAT_EQ(after.top, before.top);
    EXPECT_FLOAT_EQ(after.bottom, before.bottom);
    // The level goes before its scene and the wide view: another one takes its place.
    LevelModel* next = new LevelModel();
    LevelFactory::instance()->registerLevel("Level2", next);
    model->setNextLevel(LevelModelPtr(next));
    model->setState(GameState::LEVEL);
    // The wide view is a local and ends with this test, so the environment must not keep it. The
    // only ASSERT comes before it was set, so no early exit can skip this line.
    env.setGraphics(&graphics);
}

TEST_F(LevelDialogsTest, OnlyAOneIntegerSkipsTextIsUsedAsAFormat) {
    struct Case {
        const char* text;
        const char* shown;
    };
    // Only a text with a single %d is filled in; the others show the bare number. Used as formats
    // with one integer, "%s" would read it as a pointer, "%d of %d" would want a second value,
    // "%n" would write through it, and "100%" ends in an unfinished conversion.
    const Case cases[] = {
        {"%d skips", "7 skips"}, {"skips: %s", "7"}, {"%d of %d", "7"}, {"100%", "7"}, {"%n", "7"}};
    for (const Case& c : cases) {
        resources.add("SKIPS_REMAINING", c.text);
        EXPECT_STREQ(GameScreenDialogs::skipsText(7).toUtf8(), c.shown) << c.text;
    }
}

TEST_F(LevelDialogsTest, PopupButtonsStandFromTheRightEdge) {
    testmedia::TestImage wideImage("wide", 100, 40);
    Tesk::Image* wide = &wideImage;
    struct Case {
        bool first, second;
        float firstX, secondX;
    };
    // For a button 100 wide, x is measured inside the popup. The first stands at 155 and the
    // second at 155 - 100 - 20 = 35. A second button without a first moves up to 155, leaving no
    // gap. A 0 stands for a button that is not there and is not checked.
    const Case cases[] = {{true, true, 155.0f, 35.0f},
                          {false, true, 0.0f, 155.0f},
                          {true, false, 155.0f, 0.0f},
                          {false, false, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        PopupGizmo popup("p", Tesk::UString("Title"), Tesk::UString("Body"),
                         c.first ? wide : nullptr, nullptr, Tesk::UString("A"), "a",
                         c.second ? wide : nullptr, nullptr, Tesk::UString("B"), "b", false);
        ASSERT_EQ(popup.getButton1() != nullptr, c.first);
        ASSERT_EQ(popup.getButton2() != nullptr, c.second);
        if (c.first) {
            EXPECT_EQ(popup.getButton1()->getLocalPosition().x, c.firstX);
            EXPECT_EQ(popup.getButton1()->getLocalPosition().y, 130.0f);
        }
        if (c.second) {
            EXPECT_EQ(popup.getButton2()->getLocalPosition().x, c.secondX);
        }
    }
}

TEST_F(LevelDialogsTest, OnlyAModalPopupFreezesTheLevelAndTheRetryButton) {
    // Made before any popup, so it is there to be disabled and enabled again.
    model->getWorldLevel()->createRetryButton();
    Tesk::ButtonGizmo* retry = model->getWorldLevel()->getHud().getRetryButton();
    ASSERT_NE(retry, nullptr);
    // The popup that is not modal goes first and must leave input and retry button alone; the
    // modal one must stop both, and removing it must release them.
    for (bool modal : {false, true}) {
        auto* popup =
            new PopupGizmo("p", Tesk::UString("T"), Tesk::UString("B"), nullptr, nullptr,
                           Tesk::UString(""), "", nullptr, nullptr, Tesk::UString(""), "", modal);
        worldScene.addObject(popup);
        EXPECT_EQ(Zav::instance()->isInputDisabled(), modal);
        EXPECT_EQ(retry->isEnabled(), !modal);
        EXPECT_EQ(popup->getTitle()->getScene(), &worldScene) << "its parts are shown with it";
        // Removal alone has to take the parts out and lift the freeze, before the popup is
        // deleted. Once out of the scene it is the test's to delete.
        worldScene.removeObject(popup);
        EXPECT_EQ(popup->getTitle()->getScene(), nullptr);
        EXPECT_FALSE(Zav::instance()->isInputDisabled());
        EXPECT_TRUE(retry->isEnabled());
        delete popup;
    }
}

TEST_F(LevelDialogsTest, APopupDeletedWhileHoveredLeavesNoFocusAndLiftsItsFreeze) {
    InputDriver input(env);
    // Connects the faked mouse to the game controller, so the hover comes about through mouse
    // movement as in the game.
    input.mouse(0)->addListener(Zav::instance()->getController());
    model->getDialogs()->showPopup("p", "T", "B", "OK_BUTTON_TEXT", "closep", "", "");
    auto* popup = worldScene.findAs<PopupGizmo>("p");
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->getButton1(), nullptr);
    // Copied, because the button it comes from is deleted below and the place is needed again
    // afterwards.
    const TeskLib::Vector2 at = popup->getButton1()->getPosition();
    input.move(0, at.x, at.y);
    Zav::instance()->getController()->tick();
    // The test depends on this: without the controller holding a pointer to the button, deleting
    // the popup would prove nothing.
    ASSERT_EQ(Zav::instance()->getController()->getHoverObject(0), popup->getButton1());
    // Deleted without being removed first, so the popup has to take itself and its button out of
    // the scene, clear the controller's hover and lift the freeze.
    delete popup; // a screen torn down with the popup still shown
    EXPECT_EQ(worldScene.find("p"), nullptr);
    EXPECT_EQ(worldScene.find("popupbutton1"), nullptr);
    EXPECT_EQ(Zav::instance()->getController()->getHoverObject(0), nullptr);
    EXPECT_FALSE(Zav::instance()->isInputDisabled());
    input.move(0, at.x + 1.0f, at.y);
    Zav::instance()->getController()->tick(); // must not reach the deleted button
    input.mouse(0)->removeListener(Zav::instance()->getController());
}

// --- tooltips and the level information popup ---

TEST_F(LevelDialogsTest, ToolTipsPopInAndShrinkOverPointFourSeconds) {
    struct Case {
        int shownTicks;
        int hiddenTicks;
        float time; // animation time after them
    };
    // A tick adds or takes 0.01, with 0.2 as the top and 0 as the bottom. Five ticks in and two
    // out give 0.05 - 0.02 = 0.03; thirty in stay at 0.2, and forty out stay at 0.
    const Case cases[] = {
        {20, 0, 0.2f}, // fully in after 0.4 s
        {30, 0, 0.2f}, // and stays there
        {5, 2, 0.03f}, // hidden early: shrinks back from where it got to
        {5, 5, 0.0f},  // all the way to nothing
        {20, 19, 0.01f}, {20, 20, 0.0f}, {20, 40, 0.0f},
    };
    levelButton->setTooltip(Tesk::UString("Press me"));
    levelButton->setEnterMessage("showtooltip");
    levelButton->setLeaveMessage("hidetooltip");
    for (const Case& c : cases) {
        levelButton->mouseEnter(nullptr); // sends "showtooltip" through the game controller
        // The tooltip's id is made from the button's id, and later rounds find the same tooltip
        // again.
        auto* tip = worldScene.findAs<ToolTip>("tooltip_levelbutton");
        ASSERT_NE(tip, nullptr);
        ASSERT_TRUE(tip->isShown());
        for (int i = 0; i < c.shownTicks; ++i) {
            worldScene.tick(false, 1.0f);
        }
        levelButton->mouseLeave(nullptr);
        for (int i = 0; i < c.hiddenTicks; ++i) {
            worldScene.tick(false, 1.0f);
        }
        EXPECT_FLOAT_EQ(tip->getTime(), c.time) << c.shownTicks << "/" << c.hiddenTicks;
        // Start every case from nothing.
        for (int i = 0; i < 20; ++i) {
            worldScene.tick(false, 1.0f);
        }
        // Compared exactly: the time has to stop at 0 itself and not at a float remainder, since
        // the next row counts from here.
        EXPECT_EQ(tip->getTime(), 0.0f);
    }
    EXPECT_STREQ(
        worldScene.findAs<ToolTip>("tooltip_levelbutton")->getLabel()->getSourceText().toUtf8(),
        "Press me");
}

TEST_F(LevelDialogsTest, AToolTipDrawsNothingHiddenAndOutlivesItsButton) {
    levelButton->setTooltip(Tesk::UString("Press me"));
    // Shown directly and not by hovering. No tick has passed yet, so its time is still 0.
    dialogs->showToolTip(levelButton);
    auto* tip = worldScene.findAs<ToolTip>("tooltip_levelbutton");
    ASSERT_NE(tip, nullptr);
    RecordingGraphics drawn;
    tip->draw(&drawn, nullptr);
    EXPECT_TRUE(drawn.calls().empty()) << "time 0 draws nothing";
    worldScene.tick(false, 1.0f);
    tip->draw(&drawn, nullptr);
    EXPECT_FALSE(drawn.calls().empty());
    // The label is hooked to the tooltip for drawing and let go afterwards, so no parent may
    // remain once draw() has returned.
    EXPECT_EQ(tip->getLabel()->getParent(), nullptr) << "attached only while drawn";

    // Removed first and then deleted, since an object out of the scene is no longer taken down
    // with it. The tooltip is still in the scene and must cope with its button being gone.
    worldScene.removeObject(levelButton);
    delete levelButton;
    levelButton = nullptr;
    // A new recorder, because the first one already holds the calls of the visible drawing.
    RecordingGraphics after;
    tip->draw(&after, nullptr);
    EXPECT_TRUE(after.calls().empty()) << "nothing to point at";
}

TEST_F(LevelDialogsTest, ToolTipMessagesFromAnythingButAButtonAreIgnored) {
    // A valid message source that is no button, so the controller has to check the type of the
    // source and not just whether there is one.
    class NotAButton : public TeskLib::MessageSource {};
    NotAButton plain;
    Zav::instance()->getController()->messageReceived("showtooltip", &plain, nullptr);
    Zav::instance()->getController()->messageReceived("showtooltip", nullptr, nullptr);
    for (Tesk::SceneObject* object : worldScene.getObjects()) {
        EXPECT_EQ(dynamic_cast<ToolTip*>(object), nullptr);
    }
}

TEST_F(LevelDialogsTest, TheLevelInfoPopupShowsTheBestResult) {
    struct Case {
        const char* level;
        bool completed, skipped;
        int balls, moves;
        const char* value;   // null: hidden
        const char* caption; // null: hidden
    };
    // Balls come before moves: 12 and 30 show 12. Moves are used when there are no balls, and
    // neither leaves both labels hidden. A completed level shows its result even if it was also
    // skipped; "skipped" appears only without completion. The last row shows nothing although it
    // has 12 balls.
    const Case cases[] = {
        {"Hill", true, false, 12, 30, "12", "balls"},
        {"Hill", true, false, 0, 7, "7", "moves"},
        {"Hill", true, false, 0, 0, nullptr, nullptr},
        {"Hill", true, true, 4, 9, "4", "balls"},
        {"Hill", false, true, 0, 0, nullptr, "skipped"},
        {"Hill", false, false, 0, 0, nullptr, nullptr},
        {"ObservatoryObservationStation", true, false, 12, 3, nullptr, nullptr},
    };
    resources.add("LEVEL_DISPLAY_COLLECTED", "balls");
    resources.add("LEVEL_DISPLAY_MOVES", "moves");
    resources.add("LEVEL_DISPLAY_SKIPPED", "skipped");
    int slot = 0;
    for (const Case& c : cases) {
        // Goes round the slots 1, 2, 0, 1 and so on. Deleting and creating again gives an empty
        // profile, so results for "Hill" from an earlier row cannot leak into this one.
        slot = (slot + 1) % 3;
        profiles()->deleteProfile(slot);
        PlayerProfile* profile = profiles()->createProfile(slot, "P");
        profiles()->setCurrentProfile(slot);
        if (c.skipped) {
            profile->skipLevel(c.level);
        }
        if (c.completed) {
            profile->completeLevel(c.level);
            // The third row is completed but has no stats recorded at all, which is how the hidden
            // value comes about there.
            if (c.balls > 0 || c.moves > 0) {
                profile->updateLevelStats(c.level, c.balls, c.moves, 60);
            }
        }
        IslandLevelMarker marker(c.level, Tesk::UString("Hill Name"), Tesk::UString(""), nullptr,
                                 "");
        LevelInfoGizmo info("lig_x", marker, "levelbutton");
        // The gizmo is a local lent to the scene. It must be taken out again before the round
        // ends, or the scene would keep a pointer to it; the checks in between are EXPECTs, which
        // do not leave the test.
        worldScene.addObject(&info);
        info.show();
        EXPECT_STREQ(info.getTitle()->getSourceText().toUtf8(), "Hill Name");
        EXPECT_TRUE(info.getTitle()->isVisible());
        EXPECT_EQ(info.getValue()->isVisible(), c.value != nullptr)
            << c.level << c.balls << c.moves;
        EXPECT_EQ(info.getCaption()->isVisible(), c.caption != nullptr) << c.level << c.balls;
        if (c.value != nullptr) {
            EXPECT_STREQ(info.getValue()->getSourceText().toUtf8(), c.value);
        }
        if (c.caption != nullptr) {
            EXPECT_STREQ(info.getCaption()->getSourceText().toUtf8(), c.caption);
        }
        worldScene.removeObject(&info);
    }
}

TEST_F(LevelDialogsTest, TheLevelInfoPopupShrinksFromWhereItGot) {
    IslandLevelMarker marker("Hill", Tesk::UString("Hill"), Tesk::UString(""), nullptr, "");
    auto* info = new LevelInfoGizmo("lig_Hill", marker, "levelbutton");
    worldScene.addObject(info);
    info->show();
    for (int i = 0; i < 5; ++i) {
        worldScene.tick(false, 1.0f);
    }
    // Five ticks at 0.01 each, the same pace as the tooltips.
    EXPECT_FLOAT_EQ(info->getTime(), 0.05f);
    info->hide();
    for (int i = 0; i < 5; ++i) {
        worldScene.tick(false, 1.0f);
    }
    // Compared exactly, so a small remainder from adding and subtracting 0.01 as floats would
    // fail.
    EXPECT_EQ(info->getTime(), 0.0f) << "exactly nothing after as many steps back";
    worldScene.removeObject(info);
    delete info;
}

TEST(ProfileGizmoTest, PlayTimeIsWholeHoursMinutesAndSeconds) {
    struct Case {
        float seconds;
        const char* text;
    };
    // 3725.9 drops its fraction: 3725 = 1 * 3600 + 2 * 60 + 5. A negative time counts as zero.
    // Hours are padded to two digits but not limited to them: 359999 is the last second of 99
    // hours, and one more gives three digits, not a wrap to 00.
    const Case cases[] = {{3725.9f, "01:02:05"},
                          {0.0f, "00:00:00"},
                          {-5.0f, "00:00:00"},
                          {359999.0f, "99:59:59"},
                          {360000.0f, "100:00:00"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ProfileGizmo::formatPlayTime(c.seconds), c.text) << c.seconds;
    }
}

} // namespace

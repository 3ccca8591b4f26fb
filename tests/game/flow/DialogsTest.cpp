// The world map's profile dialogs and the confirmation dialog, driven by the world map
// controller's messages without a window: what is shown, what the typed name becomes, and what
// the profile store holds afterwards.
#include "engine/core/Font.h"
#include "engine/core/KeyboardListener.h"
#include "engine/core/Mouse.h"
#include "engine/lib/Messenger.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/InputFieldGizmo.h"
#include "engine/scene/Scene.h"
#include "game/flow/Controller.h"
#include "game/flow/GameScreenDialogs.h"
#include "game/flow/Model.h"
#include "game/flow/WorldController.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelModel.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "game/meta/ProfileGizmo.h"
#include "support/NullGraphics.h"
#include "support/TestMedia.h"

#include "engine/scene/SceneTestKit.h"
#include "game/meta/MetaTestKit.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Texts plus one usable font for every font id, so labels and the name field exist.
class DialogResources : public metatest::Texts {
public:
    Tesk::Font* findUsableFont(const std::string&) override { return font.get(); }
    scenetest::TestLoader loader;
    std::unique_ptr<Tesk::Font> font = scenetest::makeFont(&loader);
};

// Forwards the buttons' messages to the world map controller, as the game controller does.
class Forwarder : public TeskLib::MessageListener {
public:
    explicit Forwarder(WorldController* world) : mWorld(world) {
        TeskLib::Messenger::instance()->addListener(this);
    }
    ~Forwarder() override { TeskLib::Messenger::instance()->removeListener(this); }
    void handleMessage(const std::string& message, TeskLib::MessageSource* source,
                       void* data) override {
        mWorld->messageReceived(message, source, data);
    }

private:
    WorldController* mWorld;
};

class DialogsTest : public metatest::MetaFixture {
protected:
    DialogsTest() {
        TeskLib::Messenger::init();
        env.setResourceManager(&resources);
        env.setSoundPlayer(&sounds);
        env.setGraphics(&graphics);
        PlayerProfileFactory::create();
        Zav::create();
        model = Zav::instance()->getModel();
        dialogs = dynamic_cast<GameScreenDialogs*>(model->getDialogs());
        auto* world = new LevelModel();
        world->setScene(&worldScene);
        model->setWorldLevel(world);
        model->setState(GameState::WORLD);
        forwarder = std::make_unique<Forwarder>(&controller);
    }
    ~DialogsTest() override {
        forwarder.reset();
        Zav::destroy();
        TeskLib::Messenger::destroy();
    }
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
    Tesk::Scene worldScene{"world", false};
    Model* model = nullptr;
    GameScreenDialogs* dialogs = nullptr;
    WorldController controller;
    std::unique_ptr<Forwarder> forwarder;
};

TEST_F(DialogsTest, TheGameInstallsTheRealDialogs) {
    ASSERT_NE(dialogs, nullptr);
}

TEST_F(DialogsTest, ANameTypedAndEnterBecomesTheProfileOfTheSlot) {
    dialogs->showNewProfileDialog(0);
    ASSERT_TRUE(dialogs->isNewProfileDialogShown());
    type("Ann");
    Zav::instance()->getController()->onKeyDown('\r', Tesk::KeyboardListener::KEY_RETURN, 0);
    ASSERT_NE(profiles()->getProfile(0), nullptr);
    EXPECT_STREQ(profiles()->getProfile(0)->getName().toUtf8(), "Ann");
    EXPECT_FALSE(dialogs->isNewProfileDialogShown());
    EXPECT_NE(store.onDisk.count(PlayerProfile::recordKey(0)), 0u) << "written to disk";

    dialogs->showNewProfileDialog(2);
    EXPECT_STREQ(dialogs->getNameField()->getText().toUtf8(), "") << "a second showing is empty";
}

TEST_F(DialogsTest, TheNameFieldRefusesWhatTheRecordCannotHold) {
    struct Case {
        const char* typed;
        const char* name; // what the field holds
        bool accepted;
    };
    const Case cases[] = {
        {"Bo,b", "Bob", true},
        {"abcdefghijklmnopq", "abcdefghijklmnop", true}, // the 17th character is refused
        {"   ", "   ", false},
    };
    for (const Case& c : cases) {
        dialogs->showNewProfileDialog(1);
        type(c.typed);
        EXPECT_STREQ(dialogs->getNameField()->getText().toUtf8(), c.name) << c.typed;
        EXPECT_EQ(!dialogs->getNewProfileName().empty(), c.accepted) << c.typed;
        EXPECT_EQ(dialogs->getNameProblem().empty(), c.accepted) << c.typed;
        dialogs->closeNewProfileDialog();
    }
    // Pasted or otherwise set text is checked all the same, and nothing is stored.
    dialogs->showNewProfileDialog(1);
    dialogs->getNameField()->setText(Tesk::UString("a\tb"));
    dialogs->confirmNewProfileDialog();
    EXPECT_EQ(profiles()->getProfile(1), nullptr);
    EXPECT_TRUE(dialogs->isNewProfileDialogShown()) << "stays open showing why";
    EXPECT_FALSE(dialogs->getNameProblem().empty());
}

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
    dialogs->getSlotButton(2)->click();
    EXPECT_FALSE(dialogs->isProfileSelectionShown());
    EXPECT_EQ(profiles()->getCurrentProfile(), profiles()->getProfile(2));

    dialogs->showProfileSelection();
    dialogs->getSlotButton(1)->click();
    EXPECT_TRUE(dialogs->isNewProfileDialogShown()) << "an empty slot asks for a name";
}

TEST_F(DialogsTest, DeletingAsksFirstAndRemovesOnlyOnYes) {
    profiles()->createProfile(0, "Ann");
    profiles()->createProfile(1, "Bo");
    dialogs->showProfileSelection();
    dialogs->getDeleteButton(1)->click();
    ASSERT_TRUE(dialogs->isSkipLevelDialogShown());
    EXPECT_FALSE(dialogs->isProfileSelectionShown());
    EXPECT_NE(profiles()->getProfile(1), nullptr) << "nothing deleted before the answer";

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

    dialogs->getDeleteButton(1)->click();
    yes->click();
    EXPECT_EQ(profiles()->getProfile(1), nullptr);
    EXPECT_EQ(store.onDisk.count(PlayerProfile::recordKey(1)), 0u);
    EXPECT_NE(profiles()->getProfile(0), nullptr);
    EXPECT_FALSE(dialogs->getDeleteButton(1)->isVisible());
    EXPECT_FALSE(dialogs->isSkipLevelDialogShown());
}

TEST_F(DialogsTest, ClosingWhatIsNotShownDoesNothingAndASceneGoingTakesTheParts) {
    dialogs->closeProfileSelection();
    dialogs->closeNewProfileDialog();
    dialogs->closeSkipLevelDialog();
    EXPECT_EQ(dialogs->getNewProfileName(), "");
    {
        Tesk::Scene shortLived("short", false);
        auto* level = new LevelModel();
        level->setScene(&shortLived);
        model->setWorldLevel(level);
        dialogs->showProfileSelection();
        ASSERT_TRUE(dialogs->isProfileSelectionShown());
        model->setWorldLevel(nullptr);
    }
    EXPECT_FALSE(dialogs->isProfileSelectionShown()) << "parts lent, never deleted by the scene";
}

TEST(ProfileGizmoTest, PlayTimeIsWholeHoursMinutesAndSeconds) {
    struct Case {
        float seconds;
        const char* text;
    };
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

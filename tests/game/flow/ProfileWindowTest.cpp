// Profiles made, chosen and deleted the way a player does it, through the input driver's mouse
// and keyboard on a real window (Xvfb) at 800 by 600, with the program started and quit as the
// program does it over an empty save folder: the first click on an island asks for a name,
// refused names say why, typed names become profiles, the world map's "Players" button opens
// the selection, a slot button selects or creates, a delete button asks first. After a restart
// over the same folder, the screens and the save file hold exactly what the screens showed
// before it. The selection with two profiles is saved as profiles-selection.png in the build
// folder for a look.
#include "tests/game/flow/ProgramRunKit.h"

#include "engine/core/DataKey.h"
#include "engine/core/ResourceManager.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/platform/LinuxPersistenceLayer.h"
#include "engine/platform/LinuxTriStrip.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/InputFieldGizmo.h"
#include "game/flow/GameScreenDialogs.h"
#include "game/flow/ZavRenderer.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "game/meta/ProfileGizmo.h"
#include "game/meta/ToolTip.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include "support/TempDir.h"

#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using TeskLib::Vector2;
using Keys = Tesk::KeyboardListener;
using Slots = std::array<std::string, PlayerProfileFactory::SLOT_COUNT>;

class ProfileWindowTest : public gameflow::ProgramRunTest {
protected:
    void SetUp() override {
        useSerialLlvmpipeInTheI386Build();
#if defined(ZV_32BIT)
        // Emulated, a softpipe frame takes seconds and this test runs thousands of updates:
        // only the saved frame is drawn in the window (the screens are checked by their state).
        onlySavedFramesInTheWindow = true;
#endif
        ASSERT_NO_FATAL_FAILURE(
            setUpRun("res/levels/MapWorldView/MapWorldView.level.bin", "profiles-"));
    }

    // The program's start over the save folder, then updates until the world map is playable.
    void startRunOnTheWorldMap() {
        ASSERT_NO_FATAL_FAILURE(startRun());
        ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
    }

    // Mouse 0 points at the object (screen-space objects stand where they are) and clicks it.
    void click(Tesk::SceneObject* object) {
        ASSERT_NE(object, nullptr);
        ASSERT_NE(object->getScene(), nullptr) << object->getId() << " is in no scene";
        const Vector2 at = object->usesCamera() ? object->getScene()->getCamera()->worldToScreen(
                                                      object->getPosition(), object->getDepth())
                                                : object->getPosition();
        input->move(0, at.x, at.y);
        update(3);
        ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), object)
            << object->getId() << " is not under the mouse at " << at.x << "," << at.y;
        input->click(0);
        update(2);
    }
    Tesk::Scene* world() {
        return model->getWorldLevel()->getScene();
    }
    void clickWorld(const std::string& id) {
        click(world()->find(id));
    }
    // The button of the world scene that sends the message (the confirmation's answers).
    Tesk::ButtonGizmo* worldButtonSending(const std::string& message) {
        for (Tesk::SceneObject* object : world()->getObjects()) {
            auto* button = dynamic_cast<Tesk::ButtonGizmo*>(object);
            if (button != nullptr && button->isVisible() && button->getClickMessage() == message) {
                return button;
            }
        }
        return nullptr;
    }

    void type(const std::string& text) {
        for (char c : text) {
            input->key(static_cast<unsigned char>(c));
        }
        update();
    }
    void enter() {
        input->key(0, Keys::KEY_RETURN);
        update(2);
    }

    GameScreenDialogs* dialogs() {
        return dynamic_cast<GameScreenDialogs*>(model->getDialogs());
    }
    PlayerProfileFactory* profiles() {
        return PlayerProfileFactory::instance();
    }
    std::string text(const std::string& id) {
        return env.getResourceManager()->getString(id).toUtf8();
    }
    // The name a profile button shows; empty where it invites a new player.
    static std::string nameOn(ProfileGizmo* button) {
        return button->getName().toUtf8();
    }
    // What the open selection shows in each slot: a name, or the new-player invitation (empty
    // here); and that exactly the filled slots offer a delete button.
    Slots shownSlots() {
        Slots slots;
        EXPECT_TRUE(dialogs()->isProfileSelectionShown());
        for (int i = 0; i < PlayerProfileFactory::SLOT_COUNT; ++i) {
            ProfileGizmo* button = dialogs()->getSlotButton(i);
            EXPECT_TRUE(button->isVisible() && button->getScene() == world()) << i;
            slots[i] = nameOn(button);
            EXPECT_EQ(dialogs()->getDeleteButton(i)->isVisible(), !slots[i].empty()) << i;
        }
        return slots;
    }
    // The name on the world map's current-player button, empty while it is hidden.
    std::string shownCurrent() {
        auto* gizmo = world()->findAs<ProfileGizmo>("profilegizmo");
        return gizmo != nullptr && gizmo->isVisible() ? nameOn(gizmo) : std::string();
    }
    // The name entry for the slot, a typed name and Enter.
    void createThroughSlot(int slot, const std::string& name) {
        ASSERT_NO_FATAL_FAILURE(clickWorld("changename"));
        ASSERT_NO_FATAL_FAILURE(click(dialogs()->getSlotButton(slot)));
        ASSERT_TRUE(dialogs()->isNewProfileDialogShown()) << "an empty slot asks for a name";
        type(name);
        enter();
        ASSERT_FALSE(dialogs()->isNewProfileDialogShown()) << env.logText();
        ASSERT_FALSE(dialogs()->isProfileSelectionShown());
        ASSERT_NE(profiles()->getProfile(slot), nullptr);
        EXPECT_EQ(profiles()->getCurrentProfile(), profiles()->getProfile(slot));
    }
};

TEST_F(ProfileWindowTest, ProfilesMadeChosenAndDeletedOnScreenAreWhatTheNextRunFinds) {
    ASSERT_NO_FATAL_FAILURE(startRunOnTheWorldMap());
    ASSERT_EQ(profiles()->getProfileCount(), 0);
    EXPECT_FALSE(dialogs()->isNewProfileDialogShown());

    // The first island asks for a name first.
    ASSERT_NO_FATAL_FAILURE(clickWorld("island1"));
    ASSERT_TRUE(dialogs()->isNewProfileDialogShown());
    // A comma and a control character (Ctrl+A) never reach the field; Enter then refuses the
    // empty name and says why.
    input->key(',');
    input->key(1, Keys::KEY_OTHER, Keys::MOD_CTRL);
    update();
    EXPECT_STREQ(dialogs()->getNameField()->getText().toUtf8(), "");
    // A 17th letter is refused, and the dialog says why; once the name shortens it says no more.
    type("Abcdefghijklmnopq");
    EXPECT_STREQ(dialogs()->getNameField()->getText().toUtf8(), "Abcdefghijklmnop");
    EXPECT_EQ(dialogs()->getNameProblem(), GameScreenDialogs::nameTooLongText().toUtf8());
    EXPECT_NE(dialogs()->getNameProblem().find("16"), std::string::npos);
    frame("name-too-long");
    for (int i = 0; i < 16; ++i) {
        input->key(0, Keys::KEY_BACKSPACE);
    }
    update();
    EXPECT_EQ(dialogs()->getNameProblem(), "");
    EXPECT_STREQ(dialogs()->getNameField()->getText().toUtf8(), "");
    enter();
    EXPECT_TRUE(dialogs()->isNewProfileDialogShown());
    EXPECT_EQ(dialogs()->getNameProblem(), text("PROFILE_NAME_INVALID"));
    EXPECT_EQ(profiles()->getProfileCount(), 0);

    type("Wr,en");
    enter();
    ASSERT_NE(profiles()->getProfile(0), nullptr) << env.logText();
    EXPECT_STREQ(profiles()->getProfile(0)->getName().toUtf8(), "Wren");
    EXPECT_EQ(profiles()->getCurrentProfile(), profiles()->getProfile(0));
    // On to the island that was clicked; Escape leads back to the world map.
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();
    input->key(0, Keys::KEY_ESCAPE);
    ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
    EXPECT_EQ(shownCurrent(), "") << "one player: nobody to tell apart";

    ASSERT_NO_FATAL_FAILURE(createThroughSlot(1, "Ivo"));
    EXPECT_EQ(shownCurrent(), "Ivo");

    ASSERT_NO_FATAL_FAILURE(clickWorld("changename"));
    EXPECT_EQ(shownSlots(), (Slots{"Wren", "Ivo", ""}));
    update(5);
    frame("selection");
    ASSERT_NO_FATAL_FAILURE(click(dialogs()->getSlotButton(0)));
    EXPECT_FALSE(dialogs()->isProfileSelectionShown());
    EXPECT_EQ(profiles()->getCurrentProfile(), profiles()->getProfile(0))
        << "a filled slot selects";
    EXPECT_EQ(shownCurrent(), "Wren");

    ASSERT_NO_FATAL_FAILURE(createThroughSlot(2, "Tam"));
    EXPECT_EQ(shownCurrent(), "Tam");

    // Deleting the current player asks first; yes removes it and shows the selection again.
    ASSERT_NO_FATAL_FAILURE(clickWorld("changename"));
    ASSERT_NO_FATAL_FAILURE(click(dialogs()->getDeleteButton(2)));
    ASSERT_TRUE(dialogs()->isSkipLevelDialogShown());
    EXPECT_FALSE(dialogs()->isProfileSelectionShown());
    EXPECT_NE(profiles()->getProfile(2), nullptr) << "nothing deleted before the answer";
    ASSERT_NO_FATAL_FAILURE(click(worldButtonSending("deleteprofileyes")));
    EXPECT_FALSE(dialogs()->isSkipLevelDialogShown());
    EXPECT_EQ(profiles()->getProfile(2), nullptr);
    const Slots before = shownSlots();
    EXPECT_EQ(before, (Slots{"Wren", "Ivo", ""}));
    ASSERT_NO_FATAL_FAILURE(click(dialogs()->getSlotButton(1)));
    const std::string currentBefore = shownCurrent();
    EXPECT_EQ(currentBefore, "Ivo");

    ASSERT_NO_FATAL_FAILURE(stopRun());
    {
        Tesk::LinuxPersistenceLayer file(saves.path(), Tesk::getBuildDataKey());
        for (int i = 0; i < PlayerProfileFactory::SLOT_COUNT; ++i) {
            const std::string record = file.getString(PlayerProfile::recordKey(i));
            PlayerProfile stored;
            EXPECT_EQ(!record.empty() && stored.fromString(record), !before[i].empty()) << i;
            if (!before[i].empty()) {
                EXPECT_STREQ(stored.getName().toUtf8(), before[i].c_str()) << i;
            }
        }
        EXPECT_EQ(file.getString(PlayerProfileFactory::CURRENT_KEY), "1");
    }

    ASSERT_NO_FATAL_FAILURE(startRunOnTheWorldMap());
    EXPECT_EQ(shownCurrent(), currentBefore);
    ASSERT_NE(profiles()->getCurrentProfile(), nullptr);
    EXPECT_EQ(profiles()->getCurrentProfile()->getSlot(), 1);
    ASSERT_NO_FATAL_FAILURE(clickWorld("changename"));
    EXPECT_EQ(shownSlots(), before);
    EXPECT_EQ(env.countLogLines("ERROR"), 0) << env.logText();
}

// Players left without a choice (Escape) gives the world map its current player back; the tip of
// a delete button goes when its button does (covered by the confirmation, or its player gone)
// and, while it shows, stays on the screen.
TEST_F(ProfileWindowTest, LeavingPlayersRestoresTheNameAndNoDeleteTipOutlivesItsButton) {
    openStore();
    PlayerProfileFactory::create();
    ASSERT_NE(profiles()->createProfile(1, "Ivo"), nullptr);
    ASSERT_NE(profiles()->createProfile(0, "Wren"), nullptr);
    profiles()->setCurrentProfile(0);
    store->save();
    PlayerProfileFactory::destroy();
    closeStore();
    ASSERT_NO_FATAL_FAILURE(startRunOnTheWorldMap());
    ASSERT_EQ(shownCurrent(), "Wren");

    ASSERT_NO_FATAL_FAILURE(clickWorld("changename"));
    ASSERT_TRUE(dialogs()->isProfileSelectionShown());
    EXPECT_EQ(shownCurrent(), "");
    input->key(0, Keys::KEY_ESCAPE);
    update(2);
    EXPECT_FALSE(dialogs()->isProfileSelectionShown());
    EXPECT_EQ(shownCurrent(), "Wren") << "closed without a choice, the map names its player";

    // Pointed at, the X of Ivo's slot shows its tip, inside the screen.
    ASSERT_NO_FATAL_FAILURE(clickWorld("changename"));
    Tesk::ButtonGizmo* remove = dialogs()->getDeleteButton(1);
    input->move(0, remove->getPosition().x, remove->getPosition().y);
    update(15);
    auto* tip = world()->findAs<ToolTip>("tooltip_profdel1");
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->isShown());
    frame();
    ASSERT_NE(tip->getLabel(), nullptr);
    const float half = tip->getLabel()->getWidth() / 2.0f;
    const float centre = remove->getPosition().x + tip->getLabel()->getPosition().x;
    EXPECT_LE(centre + half, static_cast<float>(window->getWidth())) << "off the right edge";
    EXPECT_GE(centre - half, 0.0f);

    // Its confirmation covers it; Escape leaves the confirmation; the pointer moves away.
    input->click(0);
    update(2);
    ASSERT_TRUE(dialogs()->isSkipLevelDialogShown());
    input->key(0, Keys::KEY_ESCAPE);
    update(2);
    ASSERT_TRUE(dialogs()->isProfileSelectionShown());
    input->move(0, 100.0f, 300.0f);
    update(20);
    EXPECT_FALSE(tip->isShown());
    EXPECT_EQ(tip->getTime(), 0.0f) << "the tip is gone from the screen";

    // Ivo deleted: his X hides, and its tip with it.
    input->move(0, remove->getPosition().x, remove->getPosition().y);
    update(15);
    ASSERT_TRUE(tip->isShown());
    input->click(0);
    update(2);
    ASSERT_NO_FATAL_FAILURE(click(worldButtonSending("deleteprofileyes")));
    ASSERT_EQ(profiles()->getProfile(1), nullptr);
    EXPECT_FALSE(remove->isVisible());
    input->move(0, 100.0f, 300.0f);
    update(20);
    EXPECT_FALSE(tip->isShown());
    EXPECT_EQ(tip->getTime(), 0.0f);
}

} // namespace

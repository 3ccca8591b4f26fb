// The popups about the saves, as the program shows them on a real window (Xvfb) at 800 x 600
// and 1280 x 720: the question about a save put back by hand, and the notice of a player whose
// record does not read. Each is measured by what it paints: its title stands on one line in the
// title band of the popup's picture, and its body wraps at the popup's text width (it fills the
// box) and ends above the buttons. The frames are saved as savepopups-<size>-<what>.png in the
// build folder for a look.
#include "tests/game/flow/ProgramRunKit.h"
#include "tests/game/flow/ScreenInk.h"

#include "engine/core/Font.h"
#include "engine/scene/LabelGizmo.h"
#include "game/flow/Controller.h"
#include "game/meta/PopupGizmo.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#ifndef ZV_SOURCE_DIR
#error "the test reads the popup's picture description (ZV_SOURCE_DIR)"
#endif

// Not in the i386 build: there the game renderer's first frames of the program's run end the
// emulated program (llvmpipe under qemu-user), as for the journey and the level's heads-up.
#if !defined(ZV_32BIT)

namespace {

using screenink::Box;

// The popup's texts start 200 pixels left of its centre and wrap 400 pixels on.
constexpr float TEXT_WIDTH = 400.0f;

// A box in the popup's own pixels (from its centre); the window's are scaled from them.
struct Area {
    float l, t, r, b;
};

// The popup picture's size, its paper inside the rim (the first rectangle it draws) and its
// title band (the last), in its pixels.
struct Picture {
    float width = 0, height = 0;
    Area paper{0, 0, 0, 0};
    Area band{0, 0, 0, 0};
};

Picture readPicture() {
    std::ifstream in(std::string(ZV_SOURCE_DIR) + "/data/res/images/global/popup_gizmo.img");
    Picture picture;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "size") {
            words >> picture.width >> picture.height;
        } else if (word == "rect") {
            float x = 0, y = 0, w = 0, h = 0;
            std::sscanf(line.c_str(), "rect x=%f y=%f w=%f h=%f", &x, &y, &w, &h);
            const size_t rim = line.find(" width=");
            const float inset = rim != std::string::npos ? std::stof(line.substr(rim + 7)) : 0.0f;
            if (picture.paper.r == 0.0f) {
                picture.paper = {x + inset, y + inset, x + w - inset, y + h - inset};
            }
            picture.band = {x, y, x + w, y + h};
        }
    }
    return picture;
}

class SavePopupsWindowTest : public gameflow::ProgramRunTest,
                             public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        const auto [width, height] = GetParam();
        ASSERT_NO_FATAL_FAILURE(
            setUpRun("res/levels/MapWorldView/MapWorldView.level.bin",
                     "savepopups-" + std::to_string(width) + "x" + std::to_string(height) + "-",
                     width, height));
    }

    PopupGizmo* settleWithPopup() {
        for (int i = 0; i < 6000; ++i) {
            LevelModel* level = model->getCurrentLevelModel();
            auto* popup =
                level != nullptr && level->getScene() != nullptr
                    ? level->getScene()->findAs<PopupGizmo>(Controller::SAVE_PROBLEM_POPUP)
                    : nullptr;
            if (popup != nullptr && model->isScriptEmpty() && model->getPendingStateCount() == 0) {
                return popup;
            }
            update();
        }
        return nullptr;
    }

    // What a part paints in the frame as it is, in window pixels, measured by hiding it.
    Box inkOf(Tesk::SceneObject* part) {
        screenink::InkMeter meter(*window, [this] {
            window->beginFrame();
            zav->draw(window.get());
            window->endFrame();
        });
        meter.capture();
        return meter.measure([part] { part->setVisible(false); },
                             [part] { part->setVisible(true); });
    }

    // An area of the popup in window pixels: the popup stands at its position on the virtual
    // screen, which the window shows scaled in its viewport.
    Box inWindow(PopupGizmo* popup, const Area& area) {
        const Box viewport = screenink::viewportOf(*window);
        const float scale = float(viewport.r - viewport.l) / float(window->getWidth());
        const TeskLib::Vector2 at = popup->getPosition();
        const auto x = [&](float v) { return int(float(viewport.l) + (at.x + v) * scale + 0.5f); };
        const auto y = [&](float v) { return int(float(viewport.t) + (at.y + v) * scale + 0.5f); };
        return {x(area.l), y(area.t), x(area.r), y(area.b)};
    }

    // The title on one line in the band; the body as wide as the text width allows (`fills`),
    // below the band and above the buttons.
    void expectLaidOut(PopupGizmo* popup, const std::string& what, bool fills) {
        ASSERT_NE(popup->getTitle(), nullptr);
        ASSERT_NE(popup->getBody(), nullptr);
        frame(what);
        const Picture picture = readPicture();
        ASSERT_GT(picture.width, 0.0f);
        // The picture's areas from the popup's centre, where the picture is drawn centred.
        const auto centred = [&picture](const Area& area) {
            return Area{area.l - picture.width / 2, area.t - picture.height / 2,
                        area.r - picture.width / 2, area.b - picture.height / 2};
        };
        const Area band = centred(picture.band);
        const Box paper = inWindow(popup, centred(picture.paper));
        EXPECT_EQ(band.t, PopupGizmo::TITLE_BAND_TOP) << "the code's band is the picture's";
        EXPECT_EQ(band.b - band.t, PopupGizmo::TITLE_BAND_HEIGHT);
        const Box bandBox = inWindow(popup, band);
        const Box title = inkOf(popup->getTitle());
        ASSERT_FALSE(title.empty()) << what;
        EXPECT_TRUE(title.inside(bandBox))
            << what << ": the title paints " << title << ", its band is " << bandBox << " ("
            << popup->getTitle()->getLines().size() << " lines)";
        EXPECT_EQ(popup->getTitle()->getLines().size(), 1u) << what;

        const Box body = inkOf(popup->getBody());
        ASSERT_FALSE(body.empty()) << what;
        EXPECT_GE(body.t, bandBox.b) << what << ": the body " << body;
        for (Tesk::ButtonGizmo* button : {popup->getButton1(), popup->getButton2()}) {
            if (button != nullptr) {
                const Box ink = inkOf(button);
                EXPECT_LT(body.b, ink.t) << what << ": the body " << body << ", a button " << ink;
            }
        }
        // On the paper, and a body that wraps fills most of the text width.
        EXPECT_TRUE(body.inside(paper)) << what << ": the body " << body << ", the paper " << paper;
        if (fills) {
            // A line of one word (a long path) says nothing of where the lines wrap: the widest
            // line of several words does.
            const Tesk::LabelGizmo& label = *popup->getBody();
            float widest = 0.0f;
            for (const Tesk::UString& line : label.getLines()) {
                const Tesk::UString words = Tesk::UString(line).trim();
                if (words.findFirstOf(Tesk::UString(" "), 0, true) >= 0) {
                    widest = std::max(widest, float(label.getFont()->getStringWidth(words)) *
                                                  label.getScale());
                }
            }
            EXPECT_GE(widest, 0.85f * TEXT_WIDTH)
                << what << ": its widest line of words is " << widest << " of " << TEXT_WIDTH;
        }
    }
};

// The question at its longest: asked again after a player was made while it was open, so that
// it also names who leaves the list and where the game as it is now is kept.
TEST_P(SavePopupsWindowTest, TheSaveQuestionsTitleSitsInItsBandAndTheTextFillsTheBox) {
    std::string backup;
    ASSERT_NO_FATAL_FAILURE(saveAndPutBackABackup(backup));
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NE(settleWithPopup(), nullptr) << env.logText();
    ASSERT_NE(PlayerProfileFactory::instance()->createProfile(0, "Cleo"), nullptr);
    stopRun();
    ASSERT_NO_FATAL_FAILURE(startRun());
    PopupGizmo* popup = settleWithPopup();
    ASSERT_NE(popup, nullptr) << env.logText();
    ASSERT_EQ(std::string(popup->getTitle()->getText().toUtf8()), "Did you put back a saved game?");
    ASSERT_NE(std::string(popup->getBody()->getText().toUtf8()).find("pers2.dat.bad.1"),
              std::string::npos);
    ASSERT_NO_FATAL_FAILURE(expectLaidOut(popup, "putback", true));
}

TEST_P(SavePopupsWindowTest, ThePlayerNoticesTitleSitsInItsBandAndTheTextFillsTheBox) {
    // A record whose name is longer than a name may be, in a save without digests.
    openStore();
    PlayerProfileFactory::create();
    ASSERT_NE(PlayerProfileFactory::instance()->createProfile(0, "Wren"), nullptr);
    PlayerProfileFactory::destroy();
    const std::string record = store->getString(PlayerProfile::recordKey(0));
    store->setString(PlayerProfile::recordKey(0), "WrenWrenWrenWrenWren" + record.substr(4), true);
    closeStore();
    std::filesystem::remove(saves.file("pers2.sum"));
    ASSERT_NO_FATAL_FAILURE(startRun());
    PopupGizmo* popup = settleWithPopup();
    ASSERT_NE(popup, nullptr) << env.logText();
    ASSERT_EQ(std::string(popup->getTitle()->getText().toUtf8()), "A player could not be read");
    ASSERT_NO_FATAL_FAILURE(expectLaidOut(popup, "player", true));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SavePopupsWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1280, 720)));

} // namespace

#endif // !ZV_32BIT

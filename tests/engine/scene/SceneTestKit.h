#pragma once
// Shared set-up for the scene and widget tests: a fake environment with a recording renderer
// (800 by 600), the messenger, a keyboard and four mice (mouse 0 connected), a stand-in image
// kind of a given size, and a bitmap font built in memory:
//   - every printable ASCII character is 10 pixels wide except the blank (5) and "~" (no
//     glyph), all glyph rectangles 20 high, no spacing, no kerning;
//   - also U+00E9 and U+20AC, for text outside ASCII.
#include "engine/core/Font.h"
#include "engine/core/Image.h"
#include "engine/core/Keyboard.h"
#include "engine/core/Mouse.h"
#include "engine/core/ResourceLoader.h"
#include "engine/lib/MessageListener.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/Rect.h"
#include "support/FakeEnvironment.h"
#include "support/RecordingGraphics.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace scenetest {

using testmedia::TestImage;

class TestLoader : public Tesk::ResourceLoader {
public:
    TestLoader() : Tesk::ResourceLoader("en", "") {}
    bool loadImage(Tesk::Image*) override { return true; }
    bool loadSound(Tesk::Sound*) override { return false; }
    Tesk::Image* createImage(const std::string& path) override {
        return new TestImage(path, 256, 64);
    }
    Tesk::Sound* createSound(const std::string&) override { return nullptr; }
};

inline std::unique_ptr<Tesk::Font> makeFont(TestLoader* loader) {
    std::unique_ptr<Tesk::Font> font(new Tesk::Font(loader, "fonts/test"));
    std::vector<int32_t> chars;
    for (int32_t ch = 32; ch < 127; ++ch) {
        if (ch != '~') {
            chars.push_back(ch);
        }
    }
    chars.push_back(0xE9);
    chars.push_back(0x20AC);
    int x = 0;
    for (int32_t ch : chars) {
        const int width = ch == ' ' ? 5 : 10;
        font->addChar(ch);
        font->setWidth(ch, width);
        font->setSubrect(ch, TeskLib::Rect(false, static_cast<float>(x), 0.0f,
                                           static_cast<float>(width), 20.0f));
        x += width;
    }
    font->load();
    return font;
}

// Remembers every message with its source and, for click messages, a copy of the parameters.
class MessageLog : public TeskLib::MessageListener {
public:
    struct Entry {
        std::string message;
        TeskLib::MessageSource* source;
        void* data;
    };
    MessageLog() { TeskLib::Messenger::instance()->addListener(this); }
    void handleMessage(const std::string& message, TeskLib::MessageSource* source,
                       void* data) override {
        entries.push_back(Entry{message, source, data});
    }
    int count(const std::string& message) const {
        int n = 0;
        for (const Entry& e : entries) {
            n += e.message == message ? 1 : 0;
        }
        return n;
    }
    std::vector<Entry> entries;
};

class SceneTest : public ::testing::Test {
protected:
    SceneTest() {
        env.setGraphics(&graphics);
        env.setKeyboard(&keyboard);
        keyboard.setConnected(true);
        for (int i = 0; i < 4; ++i) {
            mice[i].reset(new Tesk::Mouse(i));
            env.setMouse(i, mice[i].get());
        }
        // Connecting tells the game, of which there is none here.
        mice[0]->setConnected(true);
        TeskLib::Messenger::create();
        font = makeFont(&loader);
    }
    ~SceneTest() override {
        font.reset();
        TeskLib::Messenger::destroy();
    }

    TestImage* image(int width, int height, const std::string& path = "img") {
        images.emplace_back(new TestImage(path, width, height));
        return images.back().get();
    }

    FakeEnvironment env;
    RecordingGraphics graphics{800, 600};
    Tesk::Keyboard keyboard;
    std::unique_ptr<Tesk::Mouse> mice[4];
    TestLoader loader;
    std::unique_ptr<Tesk::Font> font;
    std::vector<std::unique_ptr<TestImage>> images;
};

} // namespace scenetest

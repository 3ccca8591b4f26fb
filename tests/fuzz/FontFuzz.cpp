// Font descriptors: the font reads "<path>.txt" through the environment's storage at load.
#include "FuzzSupport.h"

#include "engine/core/Font.h"
#include "engine/core/UString.h"
#include "support/FakeEnvironment.h"
#include "support/FakeStorage.h"
#include "support/RecordingGraphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakeEnvironment env;
    FakeStorage storage;
    env.setStorage(&storage);
    storage.addFile("fonts/f.txt", std::string(reinterpret_cast<const char*>(data), size));
    FuzzLoader loader;
    Tesk::Font font(&loader, "fonts/f");
    const bool loaded = font.load();
    if (loaded) {
        // A font that loads can be laid out and drawn: everything a label asks of it.
        FUZZ_CHECK(font.hasGlyphs());
        FUZZ_CHECK(font.getHeight() >= 0);
        font.getLineSpacing();
        const Tesk::UString texts[] = {Tesk::UString("AB ba"), Tesk::UString("\xC3\xA9\"',()"),
                                       Tesk::UString("")};
        RecordingGraphics graphics;
        for (const Tesk::UString& text : texts) {
            font.getStringWidth(text);
            font.drawString(&graphics, text, 1.5f);
        }
        FUZZ_CHECK(graphics.getTransformDepth() == 0);
    } else {
        FUZZ_CHECK(!font.hasGlyphs());
        FUZZ_CHECK(env.logContains("ERROR: "));
    }
    font.release();
    return 0;
}

#include "engine/core/BlankFont.h"

#include "engine/core/Font.h"
#include "engine/core/Image.h"
#include "engine/core/ResourceLoader.h"
#include "engine/lib/Rect.h"

namespace Tesk {

namespace {

// The blank font's image: loads without a file and has no pixels.
class BlankImage : public Image {
public:
    explicit BlankImage(ResourceLoader* loader) : Image(loader, "") {}
    bool init(bool) override { return true; }
    void destroy(bool) override {}
    int getWidth() const override { return 0; }
    int getHeight() const override { return 0; }
};

// Makes the blank font's image; no files, no sounds.
class BlankLoader : public ResourceLoader {
public:
    BlankLoader() : ResourceLoader("", "") {}
    bool loadImage(Image*) override { return true; }
    bool loadSound(Sound*) override { return false; }
    Image* createImage(const std::string&) override { return new BlankImage(this); }
    Sound* createSound(const std::string&) override { return nullptr; }
};

} // namespace

Font* BlankFont::get() {
    static BlankLoader loader;
    static Font font(&loader, "");
    static const bool built = [] {
        // One glyph of height 1 for code point 0, which no text holds: the font measures a line
        // height and nothing else, and draws nothing. Having glyphs, it never reads a descriptor.
        font.addChar(0);
        font.setWidth(0, 0);
        font.setSubrect(0, TeskLib::Rect(false, 0.0f, 0.0f, 0.0f, 1.0f));
        font.load();
        return true;
    }();
    (void)built;
    return &font;
}

} // namespace Tesk

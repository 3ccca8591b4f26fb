#pragma once
// A bitmap font: one image holding every glyph and a plain-text descriptor (the font's path
// with ".txt" appended, UTF-8, read through the environment's Storage) listing the characters,
// their advance widths, their rectangles in the image, offsets and kerning.
//
// Rules of use:
// - Fonts are resources: created by the resource manager, brought in with load() and freed
//   with release(). The font owns its image and deletes it with itself.
// - The descriptor is parsed at the first successful init only; destroy frees the image but
//   keeps the glyphs, so a later init only reloads the image.
// - A descriptor that is missing or malformed, or whose glyphs all have zero height, fails init
//   with an "ERROR: " log line and leaves the font without glyphs; nothing of it is trusted
//   (both builds check it). Such a font has no height: it is not usable (isUsable), and every
//   lookup of a font (ResourceManager::getFont, findUsableFont) refuses it.
// - drawString draws glyph by glyph from the current origin (the first glyph's left edge) to
//   the right; code points without a glyph are left out of drawing and measuring.
// - Loaded on the loader thread, drawn on the main thread afterwards; no locks.
//
// Descriptor commands, one per line (any other first word makes the line a comment):
//   Define CharList ('A', 'B', ''', ',')
//   Define WidthList (10, 12, 4, 4)
//   Define RectList ((0,0,10,20), (10,0,12,20), ...)
//   Define OffsetList ((0,0), (0,0), ...)
//   Define KerningPairs ("AB", "A\"")
//   Define KerningValues (-3, 1)
//   LayerSetScale Main 1.0;
//   LayerSetSpacing Main 2;
//   LayerSetCharWidths Main (' ') (5);
#include "engine/core/Resource.h"
#include "engine/core/UString.h"
#include "engine/lib/Rect.h"
#include "engine/lib/Vector2.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Tesk {

class Graphics;
class Image;
class ResourceLoader;
class UStringStream;

class Font : public Resource {
public:
    // The largest magnitude of any number in a descriptor: every one is a pixel size or
    // position inside an image of at most 8192 by 8192 pixels, or a kerning adjustment.
    static constexpr int32_t MAX_DESCRIPTOR_NUMBER = 65536;

    struct Glyph {
        int32_t width = -1; // advance in image pixels
        TeskLib::Rect subrect;
        TeskLib::Vector2 offset;            // kept from the descriptor; not applied
        std::map<int32_t, int32_t> kerning; // following code point -> adjustment
    };

    // The loader creates the font's image for the same path at once.
    Font(ResourceLoader* loader, const std::string& path);
    ~Font() override;

    // Loads the image and, the first time, parses the descriptor. The flag is not consulted.
    bool init(bool full) override;
    // Releases the image's reference; the glyphs stay.
    void destroy(bool full) override;

    bool hasChar(int32_t ch) const;
    // False until a descriptor was read successfully.
    bool hasGlyphs() const { return !mChars.empty(); }
    // Loaded with its glyphs: only such a font has a height and may be measured or drawn.
    bool isUsable() const { return isLoaded() && hasGlyphs(); }
    // The tallest glyph rectangle times the scale; a font needs one glyph of positive height.
    int32_t getHeight() const;
    // The line spacing when set, else the height, times the scale.
    int32_t getLineSpacing() const;
    // Draws the text with the renderer scaled by `scale` times the font's scale; returns the
    // advance in the caller's units.
    float drawString(Graphics* graphics, const UString& text, float scale);
    // Pixels at the font's own scale.
    int32_t getStringWidth(const UString& text) const;

    float getScale() const { return mScale; }
    Image* getImage() const { return mImage; }
    const Glyph* getGlyph(int32_t ch) const;

    // Building operations of the parser. addChar needs a new code point, the setters an
    // existing glyph (setKerning: one for the first code point).
    void addChar(int32_t ch);
    void setWidth(int32_t ch, int32_t width);
    void setSubrect(int32_t ch, const TeskLib::Rect& rect);
    void setOffset(int32_t ch, const TeskLib::Vector2& offset);
    void setKerning(int32_t first, int32_t second, int32_t value);

    // List readers: each takes the descriptor stream positioned after the list's name and
    // appends to the array; false when the list is malformed or not closed.
    bool loadCharList(UStringStream& stream, std::vector<int32_t>& chars);
    bool loadWidthList(UStringStream& stream, std::vector<int32_t>& widths);
    bool loadRectList(UStringStream& stream, std::vector<TeskLib::Rect>& rects);
    bool loadOffsetList(UStringStream& stream, std::vector<TeskLib::Vector2>& offsets);
    bool loadKerningPairs(UStringStream& stream, std::vector<UString>& pairs);
    bool loadKerningValues(UStringStream& stream, std::vector<int32_t>& values);

private:
    bool parseDescriptor(const char* text, std::string& error);

    Image* mImage;
    float mHeight;
    float mSpacing;
    float mLineSpacing;
    float mScale;
    std::map<int32_t, Glyph> mChars;
};

} // namespace Tesk

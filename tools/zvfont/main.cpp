// zvfont: makes a bitmap font for Tesk::Font from a TrueType font.
//
//   zvfont <font.ttf> <pixel size> <output path> [options]
//   zvfont --description <description.font> <output path>
//     the same from a font description: one line
//       font file=DejaVuSans-Bold.ttf size=36 [spacing=N] [scale=F] [kerning=no]
//            [outline=N] [outlinecolor=#rrggbb]
//     (a file name without a folder is looked up among the DejaVu fonts); a bad description
//     stops with "file:line: message"
//     --chars TEXT    the characters, as UTF-8 (default: printable ASCII and Latin-1)
//     --spacing N     extra advance after every glyph (LayerSetSpacing)
//     --scale F       the font's scale (LayerSetScale)
//     --kern XY=N     a kerning pair of two characters, added or replacing the font's own
//     --no-kerning    leave out the font's own kerning pairs
//     --outline N     a dark outline N pixels wide around every glyph (--outline-colour #rrggbb)
//
// Writes "<output path>.png" (white glyphs, coverage in alpha) and "<output path>.txt".
// Each glyph's rectangle is its advance width plus the same margin on both sides, as tall as
// the font's line, so that a glyph drawn centred on the pen sits on the common baseline and
// overhangs (j, f, italics) are not cut off.
#include "AtomicFile.h"
#include "Description.h"
#include "DescriptionError.h"
#include "engine/core/Font.h"
#include "engine/core/UString.h"
#include "tools/zvpng/PngWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

const int kGap = 2; // transparent pixels between cells: no bleeding under filtering
const int kMaxImageSide = 8192;

struct Cell {
    int32_t ch = 0;
    int advance = 0;
    int margin = 0;
    int x = 0;
    int y = 0;
    int width() const { return advance + 2 * margin; }
};

int usage() {
    std::fprintf(stderr, "usage: zvfont <font.ttf> <pixel size> <output path> [--chars TEXT] "
                         "[--spacing N] [--scale F] [--kern XY=N]... [--no-kerning] "
                         "[--outline N [--outline-colour #rrggbb]]\n");
    return 2;
}

// A whole decimal number filling the whole text, within [lowest, highest].
bool parseWhole(const char* text, long lowest, long highest, int& out) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || value < lowest || value > highest)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Numbers that go into the descriptor must stay within what Tesk::Font accepts.
bool parseDescriptorNumber(const char* text, int& out) {
    return parseWhole(text, -Tesk::Font::MAX_DESCRIPTOR_NUMBER, Tesk::Font::MAX_DESCRIPTOR_NUMBER,
                      out);
}

int roundPixels(FT_Pos value26d6) {
    return static_cast<int>(std::lround(value26d6 / 64.0));
}

std::string utf8Of(int32_t ch) {
    const int32_t chars[2] = {ch, 0};
    return Tesk::UString(chars).toUtf8();
}

// True when a length in 26.6 fixed point is at most the side of the largest image.
bool withinImage(FT_Pos value26d6) {
    return value26d6 >= -64L * kMaxImageSide && value26d6 <= 64L * kMaxImageSide;
}

// A listed character in the character list: the code point between apostrophes. The list's
// reader takes the code point after the opening quote as it is, so nothing is escaped.
std::string charEntry(int32_t ch) {
    return "'" + utf8Of(ch) + "'";
}

// A kerning pair between quotation marks; quotation marks and backslashes are escaped.
std::string pairEntry(int32_t first, int32_t second) {
    std::string out = "\"";
    for (int32_t ch : {first, second}) {
        if (ch == '"' || ch == '\\')
            out += '\\';
        out += utf8Of(ch);
    }
    return out + "\"";
}

} // namespace

int makeFont(int argc, char** argv) {
    if (argc < 4)
        return usage();
    const std::string fontPath = argv[1];
    int pixelSize = 0;
    const std::string outPath = argv[3];
    if (!parseWhole(argv[2], 4, 512, pixelSize)) {
        std::fprintf(stderr, "zvfont: the pixel size must be between 4 and 512\n");
        return 2;
    }

    std::vector<int32_t> chars;
    for (int32_t ch = 32; ch < 127; ++ch)
        chars.push_back(ch);
    for (int32_t ch = 160; ch < 256; ++ch)
        chars.push_back(ch);
    int spacing = 0;
    std::string scale = "1";
    bool fontKerning = true;
    int outline = 0;
    uint8_t outlineColour[3] = {0, 0, 0};
    std::map<std::pair<int32_t, int32_t>, int> extraKerning;
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--chars" && hasValue) {
            Tesk::UString text(argv[++i]);
            chars.assign(text.getChars(), text.getChars() + text.length());
        } else if (option == "--spacing" && hasValue) {
            if (!parseDescriptorNumber(argv[++i], spacing)) {
                std::fprintf(stderr, "zvfont: --spacing takes a whole number of at most %d\n",
                             Tesk::Font::MAX_DESCRIPTOR_NUMBER);
                return 2;
            }
        } else if (option == "--scale" && hasValue) {
            const double value = std::strtod(argv[++i], nullptr);
            if (!(value > 0.0 && value <= 1000.0)) {
                std::fprintf(stderr, "zvfont: the scale must be above 0 and at most 1000\n");
                return 2;
            }
            char buffer[32];
            std::snprintf(buffer, sizeof(buffer), "%g", value);
            scale = buffer;
        } else if (option == "--kern" && hasValue) {
            Tesk::UString pair(argv[++i]);
            int value = 0;
            if (pair.length() < 4 || pair[2] != '=' ||
                !parseDescriptorNumber(pair.substr(3).toUtf8(), value)) {
                std::fprintf(stderr,
                             "zvfont: --kern takes two characters, '=' and a whole number "
                             "of at most %d\n",
                             Tesk::Font::MAX_DESCRIPTOR_NUMBER);
                return 2;
            }
            extraKerning[{pair[0], pair[1]}] = value;
        } else if (option == "--outline" && hasValue) {
            if (!parseWhole(argv[++i], 0, 16, outline)) {
                std::fprintf(stderr, "zvfont: --outline takes 0 to 16 pixels\n");
                return 2;
            }
        } else if (option == "--outline-colour" && hasValue) {
            const std::string hex = argv[++i];
            unsigned value = 0;
            if (hex.size() != 7 || hex[0] != '#' ||
                std::sscanf(hex.c_str() + 1, "%6x", &value) != 1) {
                std::fprintf(stderr, "zvfont: --outline-colour takes #rrggbb\n");
                return 2;
            }
            outlineColour[0] = static_cast<uint8_t>(value >> 16);
            outlineColour[1] = static_cast<uint8_t>(value >> 8);
            outlineColour[2] = static_cast<uint8_t>(value);
        } else if (option == "--no-kerning") {
            fontKerning = false;
        } else {
            return usage();
        }
    }
    // Each character once, in the given order.
    std::vector<int32_t> unique;
    for (int32_t ch : chars) {
        if (std::find(unique.begin(), unique.end(), ch) == unique.end())
            unique.push_back(ch);
    }
    chars.swap(unique);

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "zvfont: FreeType does not start\n");
        return 1;
    }
    if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        std::fprintf(stderr, "zvfont: cannot open %s at %d px\n", fontPath.c_str(), pixelSize);
        FT_Done_FreeType(library);
        return 1;
    }
    // The font file is outside input: every metric is checked before any arithmetic on it.
    const FT_Size_Metrics& metrics = face->size->metrics;
    if (!withinImage(metrics.ascender) || !withinImage(metrics.descender) ||
        roundPixels(metrics.ascender) - roundPixels(metrics.descender) < 1) {
        std::fprintf(stderr, "zvfont: %s has no usable line height\n", fontPath.c_str());
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return 1;
    }
    // An outline needs room around every glyph: the cells grow by its width on all sides.
    const int ascender = roundPixels(metrics.ascender) + outline;
    const int lineHeight =
        roundPixels(metrics.ascender) - roundPixels(metrics.descender) + 2 * outline;

    // First pass: advances and margins; characters the font lacks are left out.
    std::vector<Cell> cells;
    for (int32_t ch : chars) {
        if (FT_Get_Char_Index(face, static_cast<FT_ULong>(ch)) == 0) {
            std::fprintf(stderr, "zvfont: the font has no glyph for U+%04X; left out\n",
                         static_cast<unsigned>(ch));
            continue;
        }
        if (FT_Load_Char(face, static_cast<FT_ULong>(ch), FT_LOAD_RENDER) != 0) {
            std::fprintf(stderr, "zvfont: cannot render U+%04X\n", static_cast<unsigned>(ch));
            FT_Done_Face(face);
            FT_Done_FreeType(library);
            return 1;
        }
        const FT_GlyphSlot slot = face->glyph;
        if (!withinImage(slot->advance.x) || slot->bitmap_left < -kMaxImageSide ||
            slot->bitmap_left > kMaxImageSide || slot->bitmap.width > kMaxImageSide) {
            std::fprintf(stderr, "zvfont: the glyph for U+%04X is larger than %d pixels\n",
                         static_cast<unsigned>(ch), kMaxImageSide);
            FT_Done_Face(face);
            FT_Done_FreeType(library);
            return 1;
        }
        Cell cell;
        cell.ch = ch;
        cell.advance = std::max(1, roundPixels(slot->advance.x));
        const int left = slot->bitmap_left;
        const int right = left + static_cast<int>(slot->bitmap.width);
        cell.margin = std::max({0, -left, right - cell.advance}) + outline;
        cells.push_back(cell);
    }
    if (cells.empty()) {
        std::fprintf(stderr, "zvfont: no characters to make\n");
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return 1;
    }

    // Rows of cells, as wide as the widest of 512 pixels or the widest cell.
    int imageWidth = 512;
    for (const Cell& cell : cells)
        imageWidth = std::max(imageWidth, cell.width() + 2 * kGap);
    int x = kGap;
    int y = kGap;
    for (Cell& cell : cells) {
        if (x + cell.width() + kGap > imageWidth) {
            x = kGap;
            y += lineHeight + kGap;
        }
        cell.x = x;
        cell.y = y;
        x += cell.width() + kGap;
    }
    const int imageHeight = y + lineHeight + kGap;
    if (imageWidth > kMaxImageSide || imageHeight > kMaxImageSide) {
        std::fprintf(stderr, "zvfont: the glyphs need %dx%d pixels, more than %d\n", imageWidth,
                     imageHeight, kMaxImageSide);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return 1;
    }

    // Second pass: white pixels with the coverage as alpha, clipped to each cell; with an
    // outline, the coverage grown by the outline's width lies under it in the outline colour.
    std::vector<uint8_t> rgba(static_cast<size_t>(imageWidth) * imageHeight * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = rgba[i + 1] = rgba[i + 2] = outline > 0 ? outlineColour[0] : 255;
    for (size_t i = 0; outline > 0 && i < rgba.size(); i += 4) {
        rgba[i + 1] = outlineColour[1];
        rgba[i + 2] = outlineColour[2];
    }
    for (const Cell& cell : cells) {
        FT_Load_Char(face, static_cast<FT_ULong>(cell.ch), FT_LOAD_RENDER);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
            continue; // blanks have no bitmap
        const int cw = cell.width(), ch = lineHeight;
        std::vector<float> fill(static_cast<size_t>(cw) * ch, 0.0f);
        const int originX = cell.margin + face->glyph->bitmap_left;
        const int originY = ascender - face->glyph->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const int py = originY + static_cast<int>(row);
            if (py < 0 || py >= ch)
                continue;
            const unsigned char* source =
                bitmap.buffer + static_cast<long>(row) * static_cast<long>(bitmap.pitch);
            if (bitmap.pitch < 0)
                source = bitmap.buffer + static_cast<long>(bitmap.rows - 1 - row) *
                                             -static_cast<long>(bitmap.pitch);
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int px = originX + static_cast<int>(column);
                if (px < 0 || px >= cw)
                    continue;
                fill[static_cast<size_t>(py) * cw + px] = source[column] / 255.0f;
            }
        }
        for (int py = 0; py < ch; ++py) {
            for (int px = 0; px < cw; ++px) {
                const float f = fill[static_cast<size_t>(py) * cw + px];
                float o = 0.0f;
                // The outline: the fill spread over a disc of the outline's radius, with a
                // soft rim one pixel wide.
                for (int dy = -outline - 1; outline > 0 && dy <= outline + 1; ++dy) {
                    for (int dx = -outline - 1; dx <= outline + 1; ++dx) {
                        const int qx = px + dx, qy = py + dy;
                        if (qx < 0 || qy < 0 || qx >= cw || qy >= ch)
                            continue;
                        const float reach = std::clamp(
                            outline + 0.5f - std::sqrt(static_cast<float>(dx * dx + dy * dy)), 0.0f,
                            1.0f);
                        o = std::max(o, fill[static_cast<size_t>(qy) * cw + qx] * reach);
                    }
                }
                const float a = f + o * (1.0f - f);
                if (a <= 0.0f)
                    continue;
                uint8_t* out =
                    &rgba[(static_cast<size_t>(cell.y + py) * imageWidth + cell.x + px) * 4];
                for (int c = 0; c < 3 && outline > 0; ++c) {
                    const float colour = (255.0f * f + outlineColour[c] * o * (1.0f - f)) / a;
                    out[c] = static_cast<uint8_t>(std::lround(colour));
                }
                out[3] = static_cast<uint8_t>(std::lround(a * 255.0f));
            }
        }
    }

    std::map<std::pair<int32_t, int32_t>, int> kerning;
    if (fontKerning && FT_HAS_KERNING(face)) {
        for (const Cell& first : cells) {
            const FT_UInt left = FT_Get_Char_Index(face, static_cast<FT_ULong>(first.ch));
            for (const Cell& second : cells) {
                const FT_UInt right = FT_Get_Char_Index(face, static_cast<FT_ULong>(second.ch));
                FT_Vector delta;
                if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta) != 0 ||
                    std::labs(delta.x) > 64L * Tesk::Font::MAX_DESCRIPTOR_NUMBER)
                    continue;
                const int value = roundPixels(delta.x);
                if (value != 0)
                    kerning[{first.ch, second.ch}] = value;
            }
        }
    }
    for (const auto& extra : extraKerning)
        kerning[extra.first] = extra.second;
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    std::vector<uint8_t> png;
    std::string pngError;
    if (!PngWriter::encodeRgba(imageWidth, imageHeight, rgba, &png, &pngError)) {
        std::fprintf(stderr, "zvfont: cannot encode the glyph image: %s\n", pngError.c_str());
        return 1;
    }

    std::string text;
    text += "# Bitmap font made by zvfont from " + fontPath.substr(fontPath.find_last_of('/') + 1) +
            " at " + std::to_string(pixelSize) + " px\n";
    std::string list;
    for (const Cell& cell : cells)
        list += (list.empty() ? "" : ", ") + charEntry(cell.ch);
    text += "Define CharList (" + list + ")\n";
    list.clear();
    for (const Cell& cell : cells)
        list += (list.empty() ? "" : ", ") + std::to_string(cell.advance);
    text += "Define WidthList (" + list + ")\n";
    list.clear();
    for (const Cell& cell : cells) {
        list += (list.empty() ? "(" : ", (") + std::to_string(cell.x) + "," +
                std::to_string(cell.y) + "," + std::to_string(cell.width()) + "," +
                std::to_string(lineHeight) + ")";
    }
    text += "Define RectList (" + list + ")\n";
    list.clear();
    for (const Cell& cell : cells)
        list += (list.empty() ? "(" : ", (") + std::to_string(-cell.margin) + ",0)";
    text += "Define OffsetList (" + list + ")\n";
    // Pairs of characters that were left out would name glyphs the font does not have.
    std::vector<std::pair<std::pair<int32_t, int32_t>, int>> pairs;
    for (const auto& entry : kerning) {
        auto has = [&](int32_t ch) {
            return std::any_of(cells.begin(), cells.end(),
                               [ch](const Cell& c) { return c.ch == ch; });
        };
        if (has(entry.first.first) && has(entry.first.second))
            pairs.push_back(entry);
    }
    if (!pairs.empty()) {
        list.clear();
        for (const auto& entry : pairs)
            list += (list.empty() ? "" : ", ") + pairEntry(entry.first.first, entry.first.second);
        text += "Define KerningPairs (" + list + ")\n";
        list.clear();
        for (const auto& entry : pairs)
            list += (list.empty() ? "" : ", ") + std::to_string(entry.second);
        text += "Define KerningValues (" + list + ")\n";
    }
    text += "LayerSetScale Main " + scale + ";\n";
    text += "LayerSetSpacing Main " + std::to_string(spacing) + ";\n";

    // Image first, descriptor last: each appears whole or not at all.
    std::string error;
    if (!writeFileAtomically(outPath + ".png", png.data(), png.size(), error) ||
        !writeFileAtomically(outPath + ".txt", text.data(), text.size(), error)) {
        std::fprintf(stderr, "zvfont: %s\n", error.c_str());
        return 1;
    }
    std::printf("zvfont: %zu glyphs, %zu kerning pairs, %dx%d image\n", cells.size(), pairs.size(),
                imageWidth, imageHeight);
    return 0;
}

namespace {

const char* const kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// Turns a font description into the command line of makeFont.
int fromDescription(const std::string& description, const std::string& outPath) {
    std::vector<std::string> args = {"zvfont"};
    try {
        const std::vector<DescriptionLine> lines = Description::read(description);
        if (lines.size() != 1 || lines[0].command() != "font")
            throw DescriptionError(description + ":" +
                                   std::to_string(lines.empty() ? 1 : lines[0].line()) +
                                   ": a font description is one line \"font file=... size=...\"");
        const DescriptionLine& line = lines[0];
        std::string file = line.text("file");
        if (file.find('/') == std::string::npos)
            file = kFontFolder + file;
        const int size = line.integer("size", 4, 512, 0);
        if (size == 0)
            line.fail("missing \"size=\"");
        args.push_back(file);
        args.push_back(std::to_string(size));
        args.push_back(outPath);
        if (line.has("spacing")) {
            args.push_back("--spacing");
            args.push_back(std::to_string(line.integer("spacing", -64, 64, 0)));
        }
        if (line.has("scale")) {
            char buffer[32];
            std::snprintf(buffer, sizeof(buffer), "%g", line.number("scale", 0.01, 100));
            args.push_back("--scale");
            args.push_back(buffer);
        }
        if (line.has("outline")) {
            args.push_back("--outline");
            args.push_back(std::to_string(line.integer("outline", 0, 16, 0)));
        }
        if (line.has("outlinecolor")) {
            const std::string colour = line.text("outlinecolor");
            if (colour.size() != 7 || colour[0] != '#' ||
                colour.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
                line.fail("\"outlinecolor=" + colour + "\" is not a colour (#rrggbb)");
            args.push_back("--outline-colour");
            args.push_back(colour);
        }
        if (line.choice("kerning", {"yes", "no"}, "yes") == "no")
            args.push_back("--no-kerning");
        line.finish();
        std::FILE* probe = std::fopen(file.c_str(), "rb");
        if (probe == nullptr)
            line.fail("no font file " + file);
        std::fclose(probe);
    } catch (const DescriptionError& e) {
        std::fprintf(stderr, "zvfont: %s\n", e.what());
        return 1;
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return makeFont(static_cast<int>(args.size()), argv.data());
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--description") {
        if (argc != 4)
            return usage();
        return fromDescription(argv[2], argv[3]);
    }
    return makeFont(argc, argv);
}

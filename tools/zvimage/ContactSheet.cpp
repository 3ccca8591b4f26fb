/*
 * Lays every picture found under the given directories out on one grid and writes it as a PNG.
 * make() first gathers and sorts the files, then asks readManifestIds() for a map from resource
 * path to ids, and fills the cells one by one: checkerboard, picture, labels. All drawing, glyphs
 * included, goes through Sheet::put(), which blends into an opaque RGB buffer. A picture that
 * cannot be decoded, a missing manifest directory or a missing font does not stop the sheet; the
 * cell or label just shows less.
 */
#include "ContactSheet.h"

#include "AtomicFile.h"
#include "PngFile.h"
#include "tools/zvpng/PngWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

const int kColumns = 6;
// This is the step from one column to the next. Only kCell - kMargin = 172 pixels of it are drawn
// on; the rest is the gap between columns.
const int kCell = 180;    // cell width
const int kPicture = 164; // largest picture side shown unscaled
const int kLabel = 40;    // label height under each picture
const int kMargin = 8;
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The sheet has no alpha of its own: it starts as a solid grey and everything is blended onto
// that, so only three bytes per pixel are kept.
struct Sheet {
    int width, height;
    std::vector<uint8_t> rgb;
    // Colours are 0..255 and `a` is 0..1; a larger `a` would push the result out of the byte
    // range. Pixels off the sheet are dropped here, so callers may let glyphs hang over an edge.
    void put(int x, int y, double r, double g, double b, double a) {
        if (x < 0 || y < 0 || x >= width || y >= height || a <= 0)
            return;
        uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        const double v[3] = {r, g, b};
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>(std::lround(p[c] * (1 - a) + v[c] * a));
    }
};

// Resource path (as the manifests give it, without extension) -> ids.
std::map<std::string, std::set<std::string>> readManifestIds(const std::string& dataDir) {
    std::map<std::string, std::set<std::string>> ids;
    std::error_code error;
    // An empty map is a valid answer: the pictures are then all labelled "(no id)".
    if (!fs::is_directory(dataDir, error))
        return ids;
    for (auto it = fs::recursive_directory_iterator(dataDir, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string extension = it->path().extension().string();
        if (!it->is_regular_file() || (extension != ".xml" && extension != ".resrc"))
            continue;
        TiXmlDocument document;
        // Files that are not well-formed XML are passed over, so one bad manifest costs only its
        // own ids.
        if (!document.LoadFile(it->path().string().c_str()) || document.RootElement() == nullptr)
            continue;
        for (TiXmlElement* group = document.RootElement()->FirstChildElement(); group != nullptr;
             group = group->NextSiblingElement()) {
            if (strcasecmp(group->Value(), "resources") != 0)
                continue;
            // Both start empty in each group and apply to the elements after a SetDefaults, up to
            // the next one, so the elements must be read in document order.
            std::string folder, prefix;
            for (TiXmlElement* e = group->FirstChildElement(); e != nullptr;
                 e = e->NextSiblingElement()) {
                const char* id = e->Attribute("id");
                const char* path = e->Attribute("path");
                if (strcasecmp(e->Value(), "SetDefaults") == 0) {
                    folder = path != nullptr ? path : "";
                    prefix = e->Attribute("idprefix") != nullptr ? e->Attribute("idprefix") : "";
                    // The slash is added before "./" is cut, so that "." also ends up as an empty
                    // folder. For example "./images" becomes "images/", and with path "ball" gives
                    // the key "images/ball", the same form as Entry::path in make().
                    if (!folder.empty() && folder.back() != '/')
                        folder += '/';
                    if (folder.rfind("./", 0) == 0)
                        folder = folder.substr(2);
                } else if (id != nullptr && path != nullptr &&
                           (strcasecmp(e->Value(), "image") == 0 ||
                            strcasecmp(e->Value(), "font") == 0)) {
                    // Several elements may name the same picture, so ids are collected in a set,
                    // which also drops repeats and keeps them in alphabetical order.
                    ids[folder + path].insert(prefix + id);
                }
            }
        }
    }
    return ids;
}

// Owns the FreeType library and the one face used for labels. If any part of the setup fails,
// draw() does nothing and the sheet comes out without text.
class Text {
public:
    Text() {
        // The chain stops at the first failure, leaving later handles null for the destructor. A
        // width of 0 means the same as the height, here 11 pixels.
        mOk = FT_Init_FreeType(&mLibrary) == 0 &&
              FT_New_Face(mLibrary, kFontPath, 0, &mFace) == 0 &&
              FT_Set_Pixel_Sizes(mFace, 0, 11) == 0;
    }
    ~Text() {
        // The face must go first: closing the library also frees its faces, and mFace would then
        // dangle.
        if (mFace != nullptr)
            FT_Done_Face(mFace);
        if (mLibrary != nullptr)
            FT_Done_FreeType(mLibrary);
    }
    // Draws ASCII text with its baseline at y, clipped at maxX.
    void draw(Sheet& sheet, int x, int y, int maxX, const std::string& text, double shade) {
        if (!mOk)
            return;
        for (unsigned char ch : text) {
            if (FT_Load_Char(mFace, ch, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot g = mFace->glyph;
            // FreeType gives the advance in 1/64 pixel, so an advance of 448 is 7 pixels.
            const int advance = static_cast<int>(g->advance.x >> 6);
            // Text ends at the first character that does not fit whole, so a long path cannot run
            // into the next cell.
            if (x + advance > maxX)
                return;
            for (unsigned row = 0; row < g->bitmap.rows; ++row) {
                for (unsigned col = 0; col < g->bitmap.width; ++col) {
                    // Rows are stepped by `pitch`, not `width`, because a bitmap row may be
                    // padded. Each byte is the glyph's coverage, used as alpha.
                    const double a = g->bitmap.buffer[row * g->bitmap.pitch + col] / 255.0;
                    // `bitmap_top` counts upwards from the baseline while sheet rows count
                    // downwards, hence the minus.
                    sheet.put(x + g->bitmap_left + static_cast<int>(col),
                              y - g->bitmap_top + static_cast<int>(row), shade, shade, shade, a);
                }
            }
            x += advance;
        }
    }

private:
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    bool mOk = false;
};

} // namespace

namespace ContactSheet {

bool make(const std::string& output, const std::string& dataDir,
          const std::vector<std::string>& pictureDirs, const std::set<std::string>* only,
          std::string& error) {
    struct Entry {
        std::string path; // relative, without ".png"
        std::string file;
    };
    std::vector<Entry> entries;
    for (const std::string& dir : pictureDirs) {
        std::error_code walkError;
        if (!fs::is_directory(dir, walkError))
            continue;
        for (auto it = fs::recursive_directory_iterator(dir, walkError);
             !walkError && it != fs::recursive_directory_iterator(); it.increment(walkError)) {
            if (it->is_regular_file() && it->path().extension() == ".png") {
                std::string relative = fs::relative(it->path(), dir).string();
                // `only` holds names with their ".png", so it has to be asked before the extension
                // is cut off below.
                if (only != nullptr && only->count(relative) == 0)
                    continue;
                relative.resize(relative.size() - 4);
                entries.push_back({relative, it->path().string()});
            }
        }
    }
    // Directory iteration has no fixed order; sorting keeps the layout the same from run to run.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.path < b.path; });
    const auto ids = readManifestIds(dataDir);

    // Rounds up: 13 pictures give (13 + 5) / 6 = 3 rows. With no pictures one blank row remains,
    // so there is still an image to encode.
    const int rows = std::max(1, static_cast<int>((entries.size() + kColumns - 1) / kColumns));
    Sheet sheet{kColumns * kCell + kMargin, rows * (kPicture + kLabel + kMargin) + kMargin, {}};
    sheet.rgb.assign(static_cast<size_t>(sheet.width) * sheet.height * 3, 38);
    Text painter;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Picture 7 falls in column 1 of row 1, so its cell starts at x = 8 + 180 = 188 and y = 8
        // + 212 = 220.
        const int cellX = kMargin + static_cast<int>(i % kColumns) * kCell;
        const int cellY = kMargin + static_cast<int>(i / kColumns) * (kPicture + kLabel + kMargin);
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        std::string decodeError;
        // A failure here is not returned to the caller; the cell keeps its empty checkerboard and
        // the reason goes into the size label.
        const bool decoded = PngFile::decode(entries[i].file, w, h, rgba, decodeError);
        // Checkerboard behind the picture.
        for (int y = 0; y < kPicture; ++y) {
            for (int x = 0; x < kCell - kMargin; ++x) {
                const double v = ((x / 8 + y / 8) % 2 == 0) ? 150 : 110;
                sheet.put(cellX + x, cellY + y, v, v, v, 1);
            }
        }
        // Large pictures are shown smaller (a box filter), small ones larger (each pixel a
        // block), so that both fit the cell and details of small ones can be judged.
        int scale = 1, zoom = 1;
        if (decoded) {
            // Takes the smallest whole divisor that fits. A 400x300 picture needs 3 (400 / 2 = 200
            // is still over 172) and is shown as 133x100; the division rounds down, so its last
            // column is left out.
            while (w / scale > kCell - kMargin || h / scale > kPicture)
                ++scale;
            // A 32x32 picture grows to 96x96 (zoom 3), while a 10x10 one stops at the limit of 4.
            while (scale == 1 && w * (zoom + 1) <= 96 && h * (zoom + 1) <= 96 && zoom < 4)
                ++zoom;
            const int sw = w / scale * zoom, sh = h / scale * zoom;
            const int ox = cellX + (kCell - kMargin - sw) / 2, oy = cellY + (kPicture - sh) / 2;
            for (int y = 0; y < sh; ++y) {
                for (int x = 0; x < sw; ++x) {
                    // At least one of `scale` and `zoom` is 1, so the same index formula serves
                    // both shrinking and enlarging.
                    const int px = x / zoom, py = y / zoom;
                    // Box filter in premultiplied colour over the scale x scale block.
                    double acc[4] = {0, 0, 0, 0};
                    for (int by = 0; by < scale; ++by) {
                        for (int bx = 0; bx < scale; ++bx) {
                            const uint8_t* p =
                                &rgba[(static_cast<size_t>(py * scale + by) * w + px * scale + bx) *
                                      4];
                            const double a = p[3] / 255.0;
                            for (int c = 0; c < 3; ++c)
                                acc[c] += p[c] * a;
                            acc[3] += a;
                        }
                    }
                    // A wholly clear block has no colour to divide out, and the checkerboard stays
                    // visible.
                    if (acc[3] <= 0)
                        continue;
                    // Colour is divided by the summed alpha, but alpha by the number of texels.
                    // One opaque red texel among three clear ones at scale 2 gives pure red at
                    // alpha 0.25, not a darkened red.
                    sheet.put(ox + x, oy + y, acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3],
                              acc[3] / (scale * scale));
                }
            }
        }
        // Ids, two to a line at most, then the path and the size.
        std::vector<std::string> lines;
        auto found = ids.find(entries[i].path);
        if (found != ids.end()) {
            for (const std::string& id : found->second)
                lines.push_back(id);
        }
        if (lines.empty())
            lines.push_back("(no id)");
        const std::string size = decoded
                                     ? std::to_string(w) + "x" + std::to_string(h) +
                                           (scale > 1 ? "  shown 1/" + std::to_string(scale) : "") +
                                           (zoom > 1 ? "  shown x" + std::to_string(zoom) : "")
                                     : "unreadable: " + decodeError;
        const int right = cellX + kCell - kMargin;
        int y = cellY + kPicture + 12;
        const int labelLines = static_cast<int>(std::min<size_t>(lines.size(), 2));
        for (int l = 0; l < labelLines; ++l, y += 12) {
            std::string text = lines[static_cast<size_t>(l)];
            // With five ids the second line shows the second id and " +3".
            if (l == 1 && lines.size() > 2)
                text += " +" + std::to_string(lines.size() - 2);
            painter.draw(sheet, cellX, y, right, text, found != ids.end() ? 240 : 150);
        }
        painter.draw(sheet, cellX, y, right, entries[i].path, 170);
        painter.draw(sheet, cellX, y + 12, right, size, 140);
    }
    // Alpha is filled with 255 up front, so only the colour bytes need copying.
    std::vector<uint8_t> rgba(static_cast<size_t>(sheet.width) * sheet.height * 4, 255);
    for (size_t p = 0; p < static_cast<size_t>(sheet.width) * sheet.height; ++p) {
        for (int c = 0; c < 3; ++c)
            rgba[p * 4 + c] = sheet.rgb[p * 3 + c];
    }
    std::vector<uint8_t> png;
    if (!PngWriter::encodeRgba(sheet.width, sheet.height, rgba, &png)) {
        error = "cannot encode the contact sheet";
        return false;
    }
    return writeFileAtomically(output, png.data(), png.size(), error);
}

} // namespace ContactSheet

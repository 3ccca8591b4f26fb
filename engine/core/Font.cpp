/*
 * Loads a bitmap font from an image and a text descriptor, then draws and measures strings with
 * it. init loads the image, reads the descriptor through the environment's storage and gives its
 * text to parseDescriptor, which collects characters, widths, rects and offsets in parallel local
 * vectors. They become glyphs in mChars only after the checks pass, so a refused descriptor leaves
 * the font as it was. drawString and getStringWidth then walk a text glyph by glyph, both skipping
 * characters the font lacks. init must succeed before heights, widths or drawing make sense.
 */
#include "engine/core/Font.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/core/ResourceLoader.h"
#include "engine/core/Storage.h"
#include "engine/core/UStringStream.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace Tesk {

namespace {

// Descriptors are short text files; anything larger is not one.
const int32_t kMaxDescriptorBytes = 4 * 1024 * 1024;
// The bound on descriptor numbers keeps all later arithmetic in range.
const long kMaxMagnitude = Font::MAX_DESCRIPTOR_NUMBER;
const float kMaxScale = 1000.0f;

// Converts toward zero and clamps: 3.9 gives 3, NaN gives 0. Casting a float outside the int32_t
// range is undefined in C++, so those cases are caught first. The upper test uses 2^31 because the
// largest int32_t, 2147483647, has no exact float.
int32_t truncateToInt(float value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// A base-10 integer as strtol reads it (an empty token gives 0). The token must be ASCII and
// the value within the descriptor's bound.
bool parseInt(const UString& token, int32_t& out) {
    if (!token.isAsciiOnly())
        return false;
    // strtol sets errno on overflow but doesn't clear it on success, so an old ERANGE would make a
    // good number fail.
    errno = 0;
    const long value = std::strtol(token.toUtf8(), nullptr, 10);
    if (errno == ERANGE || value > kMaxMagnitude || value < -kMaxMagnitude)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Reads a token up to one of the delimiters; false when the text ends before any of them.
bool readToken(UStringStream& stream, const UString& delimiters, UString& token,
               int32_t* found = nullptr, bool skipEscaped = false) {
    int32_t delimiter = 0;
    token = stream.readUntil(delimiters, &delimiter, skipEscaped);
    if (found != nullptr)
        *found = delimiter;
    return delimiter != 0;
}

bool readInt(UStringStream& stream, const UString& delimiters, int32_t& out,
             int32_t* found = nullptr) {
    UString token;
    return readToken(stream, delimiters, token, found) && parseInt(token, out);
}

// Every list ends with the rest of its line.
bool endList(UStringStream& stream) {
    stream.skipPast(UString("\r\n"));
    return true;
}

// Reads a list of integers: "(1, 2, 3)".
bool loadIntList(UStringStream& stream, std::vector<int32_t>& values) {
    stream.skipPast('(');
    for (;;) {
        int32_t value = 0;
        int32_t found = 0;
        // The blank after a comma stays in the token and is skipped by strtol, so "(1, 2, 3)"
        // gives 1, 2 and 3. Without the closing parenthesis the read fails when the text ends,
        // though the numbers read so far stay in `values`.
        if (!readInt(stream, UString(",)"), value, &found))
            return false;
        values.push_back(value);
        if (found == ')')
            return endList(stream);
    }
}

// Reads a list of integer tuples of N numbers each, "((1,2), (3,4))", handing each to `add`.
template <int N, class Add> bool loadTupleList(UStringStream& stream, Add add) {
    stream.skipPast('(');
    for (;;) {
        if (stream.skipPast(UString("(")) != '(')
            return false;
        int32_t values[N] = {};
        for (int i = 0; i < N; ++i) {
            // The first N - 1 numbers end at a comma and the last at the parenthesis: in "(1,2)"
            // with N = 2, the 1 ends at "," and the 2 at ")".
            if (!readInt(stream, UString(i + 1 < N ? "," : ")"), values[i]))
                return false;
        }
        add(values);
        const int32_t separator = stream.skipPast(UString(",)"));
        if (separator == ')')
            return endList(stream);
        if (separator != ',')
            return false;
    }
}

// The adjustment between the glyph drawn before (null at the start) and the code point ch.
float kerningAfter(const Font::Glyph* previous, int32_t ch) {
    if (previous == nullptr)
        return 0.0f;
    const auto it = previous->kerning.find(ch);
    return it != previous->kerning.end() ? static_cast<float>(it->second) : 0.0f;
}

} // namespace

// Creates the image object and leaves loading it to init. The font owns it and deletes it in the
// destructor. The -1 values mark height and line spacing as not yet known.
Font::Font(ResourceLoader* loader, const std::string& path)
    : Resource(loader, path), mImage(nullptr), mHeight(-1.0f), mSpacing(0.0f), mLineSpacing(-1.0f),
      mScale(1.0f) {
    TESK_ASSERT(loader != nullptr);
    if (loader != nullptr)
        mImage = loader->createImage(path);
}

Font::~Font() {
    delete mImage;
}

bool Font::init(bool /*full*/) {
    TESK_ASSERT(mImage != nullptr);
    if (mImage == nullptr || !mImage->load())
        return false; // the load still counts: destroy releases the image again
    // Glyphs outlive destroy, which releases only the image, so a second init loads the image
    // again and skips the descriptor.
    if (!mChars.empty())
        return true;
    if (!Environment::exists())
        return false;
    Environment* environment = Environment::instance();
    const std::string path = mPath + ".txt";
    auto fail = [&](const char* reason) {
        TeskLib::logLine("ERROR: could not load font descriptor \"%s\": %s\n", path.c_str(),
                         reason);
        return false;
    };

    Storage* storage = environment->getStorage();
    if (storage == nullptr)
        return fail("no file storage");
    int32_t handle = Storage::NO_HANDLE;
    if (storage->FileOpen(path.c_str(), Storage::STORAGE_READ | Storage::STORAGE_EXISTING,
                          &handle) != Storage::STORAGE_OK)
        return fail("cannot open the file");
    const int32_t size = storage->FileGetSize(handle);
    if (size < 0 || size > kMaxDescriptorBytes) {
        storage->FileClose(handle);
        return fail("bad file size");
    }
    // The extra zero byte ends the text, since parseDescriptor takes a C string without a length.
    // An empty file skips the read and is refused later for having no characters.
    std::vector<char> text(static_cast<size_t>(size) + 1, 0);
    const bool read =
        size == 0 || storage->FileRead(handle, text.data(), size) == Storage::STORAGE_OK;
    storage->FileClose(handle);
    if (!read)
        return fail("cannot read the file");

    std::string error;
    if (!parseDescriptor(text.data(), error))
        return fail(error.c_str());
    return true;
}

void Font::destroy(bool /*full*/) {
    if (mImage != nullptr)
        mImage->release();
}

bool Font::parseDescriptor(const char* text, std::string& error) {
    std::vector<int32_t> chars;
    std::vector<int32_t> widths;
    std::vector<TeskLib::Rect> rects;
    std::vector<TeskLib::Vector2> offsets;
    std::vector<UString> pairs;
    std::vector<int32_t> values;
    // These start from the font's present values, so a descriptor that sets neither keeps the
    // constructor's scale of 1.0 and spacing of 0.
    float scale = mScale;
    float spacing = mSpacing;

    UStringStream stream(text);
    while (!stream.eof()) {
        const UString word = stream.readUntil(' ').trim();
        if (word == "Define") {
            const UString name = stream.readUntil(UString(" \r\n\t"));
            bool ok;
            if (name == "CharList") {
                ok = loadCharList(stream, chars);
            } else if (name == "WidthList") {
                // The length is compared as soon as a list is read, so CharList must stand before
                // the width, rect and offset lists, and KerningPairs before KerningValues.
                ok = loadWidthList(stream, widths) && widths.size() == chars.size();
            } else if (name == "RectList") {
                ok = loadRectList(stream, rects) && rects.size() == chars.size();
            } else if (name == "OffsetList") {
                ok = loadOffsetList(stream, offsets) && offsets.size() == chars.size();
            } else if (name == "KerningPairs") {
                ok = loadKerningPairs(stream, pairs);
            } else if (name == "KerningValues") {
                ok = loadKerningValues(stream, values) && values.size() == pairs.size();
            } else {
                error = std::string("unknown list \"") + name.toUtf8() + "\"";
                return false;
            }
            if (!ok) {
                error = std::string("bad or mismatched list ") + name.toUtf8();
                return false;
            }
        } else if (word == "LayerSetScale" || word == "LayerSetSpacing") {
            stream.skipAll(' ');
            stream.readUntil(' ');
            UString value;
            if (!readToken(stream, UString(";"), value) || !value.isAsciiOnly()) {
                error = std::string("bad value of ") + word.toUtf8();
                return false;
            }
            if (word == "LayerSetScale") {
                scale = static_cast<float>(std::strtod(value.toUtf8(), nullptr));
                // Written as a negated range so that NaN, for which both comparisons are false, is
                // refused as well.
                if (!(scale > 0.0f && scale <= kMaxScale)) {
                    error = "scale out of range";
                    return false;
                }
            } else {
                int32_t whole = 0;
                if (!parseInt(value, whole)) {
                    error = "bad spacing";
                    return false;
                }
                spacing = static_cast<float>(whole);
            }
        } else if (word == "LayerSetCharWidths") {
            stream.skipAll(' ');
            stream.readUntil(' ');
            // Only the form "(' ') (12);" is read here, giving the blank a width of 12; a value
            // that doesn't start with a parenthesis is skipped up to the semicolon.
            if (stream.peek() == '(') {
                stream.get();
                stream.get(); // the opening apostrophe
                if (stream.get() != ' ') {
                    error = "char widths are only given for the blank";
                    return false;
                }
                for (int i = 0; i < 4; ++i)
                    stream.get(); // "') ("
                int32_t width = 0;
                if (!readInt(stream, UString(")"), width) || width <= 0) {
                    error = "bad blank width";
                    return false;
                }
                // The blank is appended to all four vectors together, with a zero offset and a
                // default rect, because glyphs are matched by index. For the indexes to agree, the
                // vectors must be equally long at this point, so this command must not stand
                // between the per-character lists.
                chars.push_back(' ');
                widths.push_back(width);
                rects.push_back(TeskLib::Rect());
                offsets.push_back(TeskLib::Vector2(0.0f, 0.0f));
            }
            stream.skipPast(';');
        } else {
            stream.skipPast(UString("\r\n"));
        }
    }

    // The glyphs are built from all four lists by index: each must cover every character.
    if (chars.empty()) {
        error = "no characters";
        return false;
    }
    // Needed besides the checks after each list: a list that never appeared was never compared.
    if (widths.size() != chars.size() || rects.size() != chars.size() ||
        offsets.size() != chars.size()) {
        error = "a per-character list is missing or of another length";
        return false;
    }
    if (values.size() != pairs.size()) {
        error = "kerning pairs and values differ in number";
        return false;
    }
    std::map<int32_t, bool> seen;
    for (int32_t ch : chars) {
        if (!seen.emplace(ch, true).second) {
            error = "a character is listed twice";
            return false;
        }
    }
    for (const UString& pair : pairs) {
        // The first character needs a glyph because the kerning is stored there; the second is
        // only a key and may be unknown. Text after the second character is ignored.
        if (pair.length() < 2 || seen.find(pair[0]) == seen.end()) {
            error = "kerning pair without two characters or for an unknown one";
            return false;
        }
    }
    // Labels size themselves by the tallest glyph: a font without one cannot be laid out.
    float tallest = 0.0f;
    for (const TeskLib::Rect& rect : rects)
        tallest = std::max(tallest, rect.bottom - rect.top);
    // This also upholds getHeight's assertion, since setSubrect takes mHeight from the same rects.
    if (!(tallest > 0.0f)) {
        error = "no glyph has a height";
        return false;
    }

    // Everything checked: only now does the font change.
    mScale = scale;
    mSpacing = spacing;
    for (size_t i = 0; i < chars.size(); ++i) {
        addChar(chars[i]);
        setWidth(chars[i], widths[i]);
        setSubrect(chars[i], rects[i]);
        setOffset(chars[i], offsets[i]);
    }
    for (size_t j = 0; j < pairs.size(); ++j)
        setKerning(pairs[j][0], pairs[j][1], values[j]);
    return true;
}

bool Font::loadCharList(UStringStream& stream, std::vector<int32_t>& chars) {
    for (;;) {
        // Either quote mark opens an entry, and the next character is taken as it is: "('A', ')')"
        // lists A and the closing parenthesis.
        const int32_t quote = stream.skipPast(UString("'\""));
        if (quote != '\'' && quote != '"')
            return false;
        if (stream.eof())
            return false;
        chars.push_back(stream.get());
        // the closing quote, then the separator; a listed quote, comma or parenthesis was
        // taken above and cannot end the list here
        const int32_t separator = stream.skipPast(UString(",)"));
        if (separator == ')')
            return endList(stream);
        if (separator != ',')
            return false;
    }
}

bool Font::loadWidthList(UStringStream& stream, std::vector<int32_t>& widths) {
    return loadIntList(stream, widths);
}

bool Font::loadKerningValues(UStringStream& stream, std::vector<int32_t>& values) {
    return loadIntList(stream, values);
}

bool Font::loadRectList(UStringStream& stream, std::vector<TeskLib::Rect>& rects) {
    return loadTupleList<4>(stream, [&](const int32_t* v) {
        rects.push_back(TeskLib::Rect(false, static_cast<float>(v[0]), static_cast<float>(v[1]),
                                      static_cast<float>(v[2]), static_cast<float>(v[3])));
    });
}

bool Font::loadOffsetList(UStringStream& stream, std::vector<TeskLib::Vector2>& offsets) {
    return loadTupleList<2>(stream, [&](const int32_t* v) {
        offsets.push_back(TeskLib::Vector2(static_cast<float>(v[0]), static_cast<float>(v[1])));
    });
}

bool Font::loadKerningPairs(UStringStream& stream, std::vector<UString>& pairs) {
    if (stream.skipPast(UString("\"")) != '"')
        return false;
    for (;;) {
        UString pair;
        // Escaped quotes are passed over while looking for the closing one, then unescape turns
        // them into plain characters, so a pair can contain a quote.
        if (!readToken(stream, UString("\""), pair, nullptr, true))
            return false;
        pair.unescape();
        pairs.push_back(pair);
        const int32_t separator = stream.skipPast(UString("\")"));
        if (separator == ')')
            return endList(stream);
        if (separator != '"')
            return false;
    }
}

bool Font::hasChar(int32_t ch) const {
    return mChars.find(ch) != mChars.end();
}

const Font::Glyph* Font::getGlyph(int32_t ch) const {
    const auto it = mChars.find(ch);
    return it != mChars.end() ? &it->second : nullptr;
}

int32_t Font::getHeight() const {
    // Holds once init has succeeded. Before that mHeight is -1, and the clamp turns the result
    // into 0 if the assertion lets the call go on.
    TESK_ASSERT(mHeight > 0);
    return std::max(0, truncateToInt(mHeight * mScale));
}

int32_t Font::getLineSpacing() const {
    // A negative line spacing means none was set, and the glyph height stands in: height 20 at
    // scale 0.5 gives 10.
    const float spacing = mLineSpacing >= 0.0f ? mLineSpacing : mHeight;
    return truncateToInt(spacing * mScale);
}

float Font::drawString(Graphics* graphics, const UString& text, float scale) {
    TESK_ASSERT(graphics != nullptr);
    if (graphics == nullptr)
        return 0.0f;
    const float s = scale * mScale;
    graphics->pushTransform();
    // `carry` holds the distance from the last glyph's centre to its right edge plus the spacing,
    // and `total` how far the pen has moved. With widths 10 and 6, spacing 1, no kerning and s =
    // 1, the steps are 5 and 3 + 6 = 9, and the result is 14 + 4 = 18.
    float carry = 0.0f;
    float total = 0.0f;
    const Glyph* previous = nullptr;
    for (int32_t i = 0; i < text.length(); ++i) {
        const int32_t ch = text[i];
        const Glyph* glyph = getGlyph(ch);
        // `previous` stays as it is, so kerning applies across a missing character.
        if (glyph == nullptr)
            continue;
        const float kerning = kerningAfter(previous, ch);
        // The pen moves from the centre of one glyph to the centre of the next; the kerning
        // adjustment is not scaled.
        const float step = glyph->width * 0.5f * s + kerning + carry;
        graphics->translate(step, 0.0f);
        total += step;
        // The scale gets its own push so that it shapes just this glyph; left in place, it would
        // also scale the later translations.
        graphics->pushTransform();
        graphics->scale(s, s);
        graphics->drawImage(mImage, glyph->subrect);
        graphics->popTransform();
        carry = (glyph->width * 0.5f + mSpacing) * s;
        previous = glyph;
    }
    graphics->popTransform();
    return carry + total;
}

// Sums widths, spacing and kerning in unscaled units, cut to a whole number after each glyph, and
// applies mScale once at the end. Widths 10 and 6 with spacing 1 and mScale 0.5 go 11, 18, then 9.
// The extra `scale` a caller gives drawString isn't included.
int32_t Font::getStringWidth(const UString& text) const {
    int32_t total = 0;
    const Glyph* previous = nullptr;
    for (int32_t i = 0; i < text.length(); ++i) {
        const int32_t ch = text[i];
        const Glyph* glyph = getGlyph(ch);
        if (glyph == nullptr)
            continue;
        const float sum = static_cast<float>(total) + kerningAfter(previous, ch);
        total = truncateToInt(sum + static_cast<float>(glyph->width) + mSpacing);
        previous = glyph;
    }
    return truncateToInt(static_cast<float>(total) * mScale);
}

void Font::addChar(int32_t ch) {
    TESK_ASSERT(mChars.find(ch) == mChars.end());
    mChars.emplace(ch, Glyph());
}

void Font::setWidth(int32_t ch, int32_t width) {
    const auto it = mChars.find(ch);
    TESK_ASSERT(it != mChars.end());
    if (it != mChars.end())
        it->second.width = width;
}

void Font::setSubrect(int32_t ch, const TeskLib::Rect& rect) {
    const auto it = mChars.find(ch);
    TESK_ASSERT(it != mChars.end());
    if (it == mChars.end())
        return;
    it->second.subrect = rect;
    // Keeps the tallest glyph height seen; mHeight starts at -1, so even a first rect of height 0
    // raises it.
    const float height = rect.bottom - rect.top;
    if (height > mHeight)
        mHeight = height;
}

void Font::setOffset(int32_t ch, const TeskLib::Vector2& offset) {
    const auto it = mChars.find(ch);
    TESK_ASSERT(it != mChars.end());
    if (it != mChars.end())
        it->second.offset = offset;
}

void Font::setKerning(int32_t first, int32_t second, int32_t value) {
    const auto it = mChars.find(first);
    TESK_ASSERT(it != mChars.end());
    // Filed under the first glyph with the second character as key, the way kerningAfter looks it
    // up; a pair listed twice keeps its last value.
    if (it != mChars.end())
        it->second.kerning[second] = value;
}

} // namespace Tesk

#include "engine/core/UString.h"

#include "engine/lib/TeskAssert.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <utility>

namespace Tesk {

static_assert(sizeof(wchar_t) == sizeof(int32_t),
              "format() hands code points to the wide formatter as they are");

namespace {

const int32_t kNoChars[1] = {0};
const int32_t kBackslash = '\\';

// Decodes one code point at p and moves p past it. Never reads past a 0 byte: a 0 is not a
// continuation byte, so a sequence cut short stops at it.
int32_t decodeOne(const unsigned char*& p) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
        ++p;
        return lead;
    }
    // The number of leading one bits gives the length of the sequence: two to six bytes.
    int ones = 0;
    while (ones < 8 && (lead & (0x80 >> ones)) != 0)
        ++ones;
    if (ones == 1 || ones > 6) {
        // a stray continuation byte, FE or FF
        ++p;
        return UString::kReplacementChar;
    }
    const int continuations = ones - 1;
    uint32_t value = lead & (0x7Fu >> ones);
    for (int i = 1; i <= continuations; ++i) {
        const unsigned char c = p[i];
        if ((c & 0xC0) != 0x80) {
            // Malformed or cut short: the lead alone becomes the replacement and decoding
            // resumes at the byte that broke the sequence.
            ++p;
            return UString::kReplacementChar;
        }
        value = (value << 6) | (c & 0x3F);
    }
    p += continuations + 1;
    // At most 31 bits (six-byte form), so never negative.
    return static_cast<int32_t>(value);
}

int encodedSize(uint32_t ch) {
    if (ch <= 0x7F)
        return 1;
    if (ch <= 0x7FF)
        return 2;
    if (ch <= 0xFFFF)
        return 3;
    if (ch <= 0x1FFFFF)
        return 4;
    if (ch <= 0x3FFFFFF)
        return 5;
    return 6;
}

uint32_t encodable(int32_t ch) {
    TESK_ASSERT(ch >= 0);
    return ch >= 0 ? static_cast<uint32_t>(ch) : static_cast<uint32_t>(UString::kReplacementChar);
}

bool skipsEscape(const std::vector<int32_t>& chars, int32_t& i, bool skipEscaped) {
    if (skipEscaped && chars[i] == kBackslash) {
        ++i; // the loop's own increment then passes the escaped code point
        return true;
    }
    return false;
}

} // namespace

UString::UString() : mUtf8(), mLength(0), mAsciiOnly(true) {
}

UString::UString(const char* utf8) : mLength(0), mAsciiOnly(true) {
    fromUtf8(utf8);
}

UString::UString(const int32_t* chars) : mLength(0), mAsciiOnly(true) {
    TESK_ASSERT(chars != nullptr);
    std::vector<int32_t> copy;
    if (chars != nullptr) {
        for (const int32_t* c = chars; *c != 0; ++c)
            copy.push_back(*c);
    }
    setChars(std::move(copy));
}

UString::UString(UString&& other) noexcept
    : mChars(std::move(other.mChars)), mUtf8(std::move(other.mUtf8)), mLength(other.mLength),
      mAsciiOnly(other.mAsciiOnly) {
    other.clear();
}

UString& UString::operator=(UString&& other) noexcept {
    if (this != &other) {
        mChars = std::move(other.mChars);
        mUtf8 = std::move(other.mUtf8);
        mLength = other.mLength;
        mAsciiOnly = other.mAsciiOnly;
        other.clear();
    }
    return *this;
}

UString::~UString() = default;

int32_t UString::fromUtf8(const char* utf8) {
    TESK_ASSERT(utf8 != nullptr);
    std::vector<int32_t> chars;
    if (utf8 != nullptr) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
        // Each comparison stops at a 0 byte, so a short text is never read past its end.
        if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
            p += 3;
        // A UTF-16 or UTF-32 byte-order mark needs no case of its own: FE and FF are not
        // UTF-8 and decode as replacement characters, and the text ends at its first 0 byte.
        while (*p != 0)
            chars.push_back(decodeOne(p));
    }
    setChars(std::move(chars));
    return mLength;
}

const int32_t* UString::getChars() const {
    return mChars.empty() ? kNoChars : mChars.data();
}

int32_t UString::operator[](int32_t index) const {
    TESK_ASSERT(index < mLength);
    if (index < 0 || index >= mLength)
        return 0;
    return mChars[index];
}

bool UString::operator==(const UString& other) const {
    if (mLength != other.mLength)
        return false;
    return std::equal(getChars(), getChars() + mLength, other.getChars());
}

bool UString::operator<(const UString& other) const {
    const int32_t common = std::min(mLength, other.mLength);
    const int32_t* a = getChars();
    const int32_t* b = other.getChars();
    for (int32_t i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i];
    }
    return mLength < other.mLength;
}

int32_t UString::find(int32_t ch, int32_t start, bool skipEscaped) const {
    for (int32_t i = std::max(start, 0); i < mLength; ++i) {
        if (skipsEscape(mChars, i, skipEscaped))
            continue;
        if (mChars[i] == ch)
            return i;
    }
    return -1;
}

int32_t UString::find(const UString& text, int32_t start) const {
    if (start < 0)
        start = 0;
    const int32_t n = text.mLength;
    const int32_t* hay = getChars();
    const int32_t* needle = text.getChars();
    for (int32_t i = start; i <= mLength - n; ++i) {
        if (std::equal(needle, needle + n, hay + i))
            return i;
    }
    return -1;
}

int32_t UString::findFirstOf(const UString& set, int32_t start, bool skipEscaped) const {
    if (start >= mLength)
        return -1;
    for (int32_t i = std::max(start, 0); i < mLength; ++i) {
        if (skipsEscape(mChars, i, skipEscaped))
            continue;
        if (set.find(mChars[i]) >= 0)
            return i;
    }
    return -1;
}

UString UString::substr(int32_t index, int32_t count) const {
    TESK_ASSERT(index >= 0 && index <= mLength);
    index = std::clamp(index, 0, mLength);
    if (count < 0)
        count = mLength - index;
    TESK_ASSERT(count <= mLength - index);
    count = std::min(count, mLength - index);
    UString result;
    const int32_t* from = getChars() + index;
    result.setChars(std::vector<int32_t>(from, from + count));
    return result;
}

UString UString::trim() const {
    int32_t first = 0;
    int32_t last = mLength;
    while (first < last && std::iswspace(static_cast<wint_t>(mChars[first])))
        ++first;
    while (last > first && std::iswspace(static_cast<wint_t>(mChars[last - 1])))
        --last;
    return substr(first, last - first);
}

void UString::append(const UString& other) {
    if (other.mLength == 0)
        return;
    insert(mLength, other);
}

void UString::insert(int32_t index, const UString& other) {
    TESK_ASSERT(index >= 0 && index <= mLength);
    index = std::clamp(index, 0, mLength);
    const int32_t* own = getChars();
    const int32_t* add = other.getChars();
    std::vector<int32_t> chars;
    chars.reserve(mLength + other.mLength + 1);
    chars.insert(chars.end(), own, own + index);
    chars.insert(chars.end(), add, add + other.mLength);
    chars.insert(chars.end(), own + index, own + mLength);
    setChars(std::move(chars));
}

void UString::insert(int32_t index, int32_t ch) {
    const int32_t one[2] = {ch, 0};
    UString single;
    single.setChars(std::vector<int32_t>(one, one + 1));
    insert(index, single);
}

void UString::erase(int32_t index, int32_t count) {
    TESK_ASSERT(index >= 0 && index <= mLength && count >= 0 && count <= mLength - index);
    index = std::clamp(index, 0, mLength);
    count = std::clamp(count, 0, mLength - index);
    const int32_t* own = getChars();
    std::vector<int32_t> chars;
    chars.reserve(mLength - count + 1);
    chars.insert(chars.end(), own, own + index);
    chars.insert(chars.end(), own + index + count, own + mLength);
    setChars(std::move(chars));
}

void UString::unescape() {
    std::vector<int32_t> chars;
    chars.reserve(mLength + 1);
    for (int32_t i = 0; i < mLength; ++i) {
        if (mChars[i] == kBackslash) {
            ++i; // keep what follows, whatever it is; a final lone backslash disappears
            if (i >= mLength)
                break;
        }
        chars.push_back(mChars[i]);
    }
    setChars(std::move(chars));
}

void UString::clear() {
    mChars.clear();
    mChars.shrink_to_fit();
    mUtf8.clear();
    mLength = 0;
    mAsciiOnly = true;
}

float UString::toFloat() const {
    return static_cast<float>(std::strtod(mUtf8.c_str(), nullptr));
}

UString UString::format(const char* format, ...) {
    TESK_ASSERT(format != nullptr);
    UString pattern(format != nullptr ? format : "");
    std::vector<wchar_t> wideFormat(pattern.getChars(), pattern.getChars() + pattern.length() + 1);

    // The wide formatter answers -1 both when the buffer is too small and when an argument
    // cannot be converted, so the growth is capped and an encoding error ends it at once.
    size_t size = std::min<size_t>(pattern.length() + 2, kMaxFormatLength);
    std::vector<wchar_t> buffer;
    std::vector<int32_t> chars;
    for (;;) {
        buffer.assign(size, 0);
        va_list args;
        va_start(args, format);
        errno = 0;
        const int written = std::vswprintf(buffer.data(), size, wideFormat.data(), args);
        va_end(args);
        if (written >= 0 && static_cast<size_t>(written) < size) {
            chars.assign(buffer.begin(), buffer.begin() + written);
            break;
        }
        if (written < 0 && errno == EILSEQ)
            break; // not a matter of size: the empty text
        if (size >= static_cast<size_t>(kMaxFormatLength)) {
            // The longest text allowed: keep what fits.
            buffer[size - 1] = 0;
            chars.assign(buffer.begin(), buffer.begin() + std::wcslen(buffer.data()));
            break;
        }
        size = std::min<size_t>(size * 2, kMaxFormatLength);
    }
    // "%lc" passes any value through; no negative code point gets into a text.
    for (int32_t& c : chars) {
        if (c < 0)
            c = kReplacementChar;
    }
    UString result;
    result.setChars(std::move(chars));
    return result;
}

void UString::setChars(std::vector<int32_t>&& chars) {
    mLength = static_cast<int32_t>(chars.size());
    if (!chars.empty())
        chars.push_back(0);
    mChars = std::move(chars);
    rebuildCache();
}

void UString::rebuildCache() {
    std::string utf8;
    utf8.reserve(static_cast<size_t>(mLength));
    for (int32_t i = 0; i < mLength; ++i) {
        const uint32_t ch = encodable(mChars[i]);
        const int size = encodedSize(ch);
        if (size == 1) {
            utf8.push_back(static_cast<char>(ch));
            continue;
        }
        static const unsigned char kLeads[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
        utf8.push_back(static_cast<char>(kLeads[size] | (ch >> (6 * (size - 1)))));
        for (int k = size - 2; k >= 0; --k)
            utf8.push_back(static_cast<char>(0x80 | ((ch >> (6 * k)) & 0x3F)));
    }
    // One byte per code point exactly when every one is ASCII.
    mAsciiOnly = utf8.size() == static_cast<size_t>(mLength);
    mUtf8 = std::move(utf8);
}

} // namespace Tesk

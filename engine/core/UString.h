#pragma once
// Text shown to the player: 32-bit code points with a UTF-8 copy kept ready for the platform,
// the log and number parsing. A plain value type; copies share nothing.
//
// Rules of use:
// - Text from outside the program (files, saves, replies) may be any bytes: decoding never
//   fails and never ends the program; bytes that are not UTF-8 become U+FFFD.
// - getChars() and toUtf8() never return null; both stay valid until the text next changes.
// - Index ranges given to operator[], substr, insert and erase are the caller's responsibility
//   (asserted; clamped where assertions are compiled out).
// - format() takes "%ls" with another text's getChars() and "%lc" with one code point; its
//   result is bounded to kMaxFormatLength code points.

#include <cstdint>

#include <string>
#include <vector>

namespace Tesk {

class UString {
public:
    // The code point that stands in for bytes that are not UTF-8.
    static constexpr int32_t kReplacementChar = 0xFFFD;
    // The largest buffer (in code points, terminator included) that format() tries.
    static constexpr int32_t kMaxFormatLength = 64 * 1024;

    UString();
    // NUL-terminated UTF-8; a leading byte-order mark is skipped. Not explicit on purpose:
    // literals stand for texts everywhere ("|", ",)").
    UString(const char* utf8);
    // 0-terminated array of code points; copied up to the terminator.
    explicit UString(const int32_t* chars);
    UString(const UString& other) = default;
    UString(UString&& other) noexcept;
    UString& operator=(const UString& other) = default;
    UString& operator=(UString&& other) noexcept;
    ~UString();

    // Decodes UTF-8 into a text that holds nothing yet; returns the number of code points.
    int32_t fromUtf8(const char* utf8);

    int32_t length() const { return mLength; }
    const char* toUtf8() const { return mUtf8.c_str(); }
    const int32_t* getChars() const;
    bool isAsciiOnly() const { return mAsciiOnly; }

    int32_t operator[](int32_t index) const;
    bool operator==(const UString& other) const;
    bool operator!=(const UString& other) const { return !(*this == other); }
    bool operator<(const UString& other) const;

    // With skipEscaped a backslash never matches and hides the code point after it.
    int32_t find(int32_t ch, int32_t start = 0, bool skipEscaped = false) const;
    int32_t find(const UString& text, int32_t start = 0) const;
    int32_t findFirstOf(const UString& set, int32_t start = 0, bool skipEscaped = false) const;

    // A negative count means up to the end.
    UString substr(int32_t index, int32_t count = -1) const;
    UString trim() const;

    void append(const UString& other);
    void insert(int32_t index, const UString& other);
    void insert(int32_t index, int32_t ch);
    void erase(int32_t index, int32_t count);
    // Drops each backslash and keeps the code point after it.
    void unescape();
    void clear();

    // The UTF-8 form read as a decimal number (strtod); 0 when it holds none.
    float toFloat() const;

    // No printf format attribute: the compiler would want wchar_t* where callers pass
    // getChars().
    static UString format(const char* format, ...);

private:
    void setChars(std::vector<int32_t>&& chars);
    void rebuildCache();

    // Empty, or the code points followed by one 0.
    std::vector<int32_t> mChars;
    std::string mUtf8;
    int32_t mLength;
    bool mAsciiOnly;
};

} // namespace Tesk

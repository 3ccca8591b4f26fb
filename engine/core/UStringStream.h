#pragma once
// Reads a Tesk::UString token by token; serves the parser of font descriptors. Every read stops
// at the end of the text: past the end get() answers 0 and tokens are empty.

#include "engine/core/UString.h"

#include <cstdint>

namespace Tesk {

class UStringStream {
public:
    // NUL-terminated UTF-8, decoded as UString does.
    explicit UStringStream(const char* utf8);
    explicit UStringStream(const UString& text);

    bool eof() const { return mPosition >= mText.length(); }
    int32_t getPosition() const { return mPosition; }

    // The code point at the position, advancing by one; 0 at the end.
    int32_t get();
    // The code point at the position without advancing; 0 at the end.
    int32_t peek() const;
    // Advances over every consecutive occurrence of ch.
    void skipAll(int32_t ch);
    // Reads up to and including the next ch, or to the end.
    void skipPast(int32_t ch);
    // Reads until a code point of the set has been read or the end is reached; returns the
    // last code point read (the delimiter when found), 0 when nothing was left to read.
    int32_t skipPast(const UString& set);
    // The text up to the next delimiter (not included); the position moves past the
    // delimiter, or to the end when there is none.
    UString readUntil(int32_t delimiter, bool skipEscaped = false);
    // The same with a set; when a delimiter is found it is stored in *found (when given), else
    // *found is left as it was.
    UString readUntil(const UString& set, int32_t* found = nullptr, bool skipEscaped = false);

private:
    UString takeUpTo(int32_t index);

    UString mText;
    int32_t mPosition;
};

} // namespace Tesk

/*
 * Cuts a text into tokens by moving one index forward over its own copy of the text. Both
 * readUntil overloads only locate the delimiter; takeUpTo cuts the token and moves the index.
 */
#include "engine/core/UStringStream.h"

namespace Tesk {

UStringStream::UStringStream(const char* utf8) : mText(utf8), mPosition(0) {
}

UStringStream::UStringStream(const UString& text) : mText(text), mPosition(0) {
}

int32_t UStringStream::get() {
    if (eof())
        return 0;
    return mText[mPosition++];
}

int32_t UStringStream::peek() const {
    return eof() ? 0 : mText[mPosition];
}

void UStringStream::skipAll(int32_t ch) {
    while (!eof() && mText[mPosition] == ch)
        ++mPosition;
}

void UStringStream::skipPast(int32_t ch) {
    while (!eof()) {
        if (mText[mPosition++] == ch)
            return;
    }
}

int32_t UStringStream::skipPast(const UString& set) {
    int32_t last = 0;
    while (!eof()) {
        last = mText[mPosition++];
        if (set.find(last) >= 0)
            break;
    }
    return last;
}

UString UStringStream::readUntil(int32_t delimiter, bool skipEscaped) {
    return takeUpTo(mText.find(delimiter, mPosition, skipEscaped));
}

UString UStringStream::readUntil(const UString& set, int32_t* found, bool skipEscaped) {
    // Escapes are only stepped over in the search, so the token still holds its backslashes.
    const int32_t index = mText.findFirstOf(set, mPosition, skipEscaped);
    if (found != nullptr && index >= 0)
        *found = mText[index];
    return takeUpTo(index);
}

UString UStringStream::takeUpTo(int32_t index) {
    if (eof())
        return UString();
    // No delimiter ahead: the rest is the token. Otherwise "ab,c" read from 0 with the comma at
    // index 2 gives "ab" and moves to 3.
    if (index < 0) {
        UString token = mText.substr(mPosition);
        mPosition = mText.length();
        return token;
    }
    UString token = mText.substr(mPosition, index - mPosition);
    mPosition = index + 1;
    return token;
}

} // namespace Tesk

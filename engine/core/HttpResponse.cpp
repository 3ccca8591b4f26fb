/*
 * Decodes the body of a raw chunked HTTP reply: it skips the headers up to the blank line, then
 * appends chunk after chunk until a zero length or malformed framing, keeping what was already
 * appended.
 */
#include "engine/core/HttpResponse.h"

#include "engine/core/HexDigit.h"

namespace Tesk {

HttpResponse::HttpResponse(const std::string& raw) {
    size_t pos = raw.find("\r\n\r\n");
    if (pos == std::string::npos) {
        return;
    }
    pos += 4;
    for (;;) {
        const size_t lineEnd = raw.find("\r\n", pos);
        if (lineEnd == std::string::npos) {
            return;
        }
        // The chunk length in hex; chunk extensions (";...") are not part of it.
        size_t length = 0;
        bool anyDigit = false;
        for (size_t i = pos; i < lineEnd; ++i) {
            const int digit = hexDigitValue(raw[i]);
            if (digit < 0) {
                break;
            }
            // Tested before multiplying, so length * 16 cannot overflow.
            if (length > (raw.size() >> 4)) {
                return; // longer than the whole reply: malformed
            }
            // "1a" gives 1, then 1 * 16 + 10 = 26.
            length = length * 16 + static_cast<size_t>(digit);
            anyDigit = true;
        }
        if (!anyDigit || length == 0) {
            return;
        }
        const size_t dataStart = lineEnd + 2;
        if (length > raw.size() - dataStart) {
            return;
        }
        mBody.append(raw, dataStart, length);
        // Steps over the line break that closes the chunk's data.
        pos = dataStart + length + 2;
        if (pos > raw.size()) {
            return;
        }
    }
}

} // namespace Tesk

#pragma once
// How text from outside (a name from a data file, the body or message of a network reply) is
// shown in a log line: whatever it holds, it stays on its own line and cannot forge another.
// Control bytes (below 0x20, and 0x7F), every byte of 0x80 and above that is not part of a
// well-formed UTF-8 sequence, and the bytes named in `alsoEscaped` become \xNN, so the log stays
// valid UTF-8 whatever a reply holds; at most `maxBytes` bytes of the text are shown (never
// half a UTF-8 sequence), followed by "..." when it is longer. Pure function: any thread.
#include <cstddef>
#include <string>

namespace Tesk {

std::string textForLog(const std::string& text, std::size_t maxBytes,
                       const char* alsoEscaped = "\\");

} // namespace Tesk

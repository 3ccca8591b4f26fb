#pragma once
// Lowercase hexadecimal text of bytes, two digits a byte, high digit first.
#include <cstddef>
#include <string>

namespace Tesk {

std::string toHex(const unsigned char* bytes, size_t count);

} // namespace Tesk

#pragma once
// Reading one hexadecimal digit of outside text (data key, %xx escapes of form values).
//
// Rules of use: any byte may be passed; callers must check for -1 before using the value.

namespace Tesk {

// 0..15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for every other byte.
int hexDigitValue(char c);

} // namespace Tesk

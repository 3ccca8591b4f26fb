#pragma once
// The platform's clipboard. This platform has none to read: pasting inserts nothing.

#include "engine/core/UString.h"

namespace Tesk {

// Always a new, empty text.
UString getClipboardText();

} // namespace Tesk

#pragma once
// The triangle strip the Linux environment creates and LinuxGraphics draws.
#include "engine/core/OSXTriStrip.h"

namespace Tesk {

class LinuxTriStrip : public OSXTriStrip {
public:
    using OSXTriStrip::OSXTriStrip;
};

} // namespace Tesk

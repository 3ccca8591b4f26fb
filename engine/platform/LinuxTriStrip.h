#pragma once
// The triangle strip the Linux environment creates (Environment::createTriStrip) and
// LinuxGraphics draws; the renderer refuses strips of any other kind.
#include "engine/core/OSXTriStrip.h"

namespace Tesk {

class LinuxTriStrip : public OSXTriStrip {
public:
    using OSXTriStrip::OSXTriStrip;
};

} // namespace Tesk

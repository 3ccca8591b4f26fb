#include "game/balls/RendererFactory.h"

#include "engine/lib/TeskAssert.h"

namespace {}

#pragma once
// A sound resource. The platform class holds the decoded samples; the resource manager creates,
// loads and deletes sounds, and the sound player plays them without owning them.
#include "engine/core/Resource.h"

namespace Tesk {

class Sound : public Resource {
public:
    using Resource::Resource;
};

} // namespace Tesk

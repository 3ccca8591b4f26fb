#pragma once
// An image resource: a picture of a known pixel size that the renderer can draw.
//
// Images are created by the resource loader (ResourceLoader::createImage) and owned by the
// resource manager; callers load and release them like any resource. The size getters give
// the picture's size in pixels (not the texture's) and are only meaningful while the image is
// loaded; a platform image answers -1 before that.
#include "engine/core/Resource.h"

namespace Tesk {

class Image : public Resource {
public:
    using Resource::Resource;

    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
};

} // namespace Tesk

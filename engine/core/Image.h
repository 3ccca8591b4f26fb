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

    // A picture first drawn long after it was loaded need not hold its decoded pixels until
    // then: they go now (the size stays), and the first draw decodes them again from the file,
    // on the drawing thread. Only for pictures drawn as loaded (no alpha threshold applied, no
    // surface made of them). Nothing happens to a picture already drawn or without pixels.
    virtual void dropPixelsUntilDrawn() {}
};

} // namespace Tesk

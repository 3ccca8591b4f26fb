/*
 * Fills the vertex array of a triangle strip, one vertex at a time or, for the colour, all at
 * once.
 */
#include "engine/core/OSXTriStrip.h"

#include "engine/lib/TeskAssert.h"

namespace Tesk {

// The clamp is needed because mVertices is built before the assertion runs: a negative count would
// convert to a huge size.
OSXTriStrip::OSXTriStrip(int vertexCount) : mVertices(vertexCount > 0 ? vertexCount : 0) {
    TESK_ASSERT(vertexCount >= 0);
}

void OSXTriStrip::setColor(uint32_t argb) {
    for (Vertex& vertex : mVertices) {
        vertex.color = argb;
    }
}

void OSXTriStrip::setPosition(int index, float x, float y, float z) {
    TESK_ASSERT(index >= 0 && index < getVertexCount());
    mVertices[index].x = x;
    mVertices[index].y = y;
    mVertices[index].z = z;
}

void OSXTriStrip::setTexCoord(int index, float u, float v) {
    TESK_ASSERT(index >= 0 && index < getVertexCount());
    mVertices[index].u = u;
    mVertices[index].v = v;
}

void OSXTriStrip::setColor(int index, uint32_t argb) {
    TESK_ASSERT(index >= 0 && index < getVertexCount());
    mVertices[index].color = argb;
}

} // namespace Tesk

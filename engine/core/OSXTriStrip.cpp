#include "engine/core/OSXTriStrip.h"

#include "engine/lib/TeskAssert.h"

namespace Tesk {

OSXTriStrip::OSXTriStrip(int vertexCount)
    : mVertexCount(vertexCount > 0 ? vertexCount : 0),
      mVertices(new Vertex[mVertexCount > 0 ? mVertexCount : 1]()) {
    TESK_ASSERT(vertexCount >= 0);
}

OSXTriStrip::~OSXTriStrip() {
    delete[] mVertices;
}

void OSXTriStrip::setColor(uint32_t argb) {
    for (int i = 0; i < mVertexCount; ++i) {
        mVertices[i].color = argb;
    }
}

void OSXTriStrip::setPosition(int index, float x, float y, float z) {
    TESK_ASSERT(index >= 0 && index < mVertexCount);
    mVertices[index].x = x;
    mVertices[index].y = y;
    mVertices[index].z = z;
}

void OSXTriStrip::setTexCoord(int index, float u, float v) {
    TESK_ASSERT(index >= 0 && index < mVertexCount);
    mVertices[index].u = u;
    mVertices[index].v = v;
}

void OSXTriStrip::setColor(int index, uint32_t argb) {
    TESK_ASSERT(index >= 0 && index < mVertexCount);
    mVertices[index].color = argb;
}

} // namespace Tesk

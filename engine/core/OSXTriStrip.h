#pragma once
// The triangle strip that keeps its vertices in one array; the renderer reads them whole.
//
// Platform-neutral storage behind TriStrip (LinuxTriStrip is this class under the platform's
// name). All vertex fields start at 0. The setters' index must lie in [0, getVertexCount()):
// checked by assertion only, since callers are the game's own code.
#include "engine/core/TriStrip.h"

#include <vector>

namespace Tesk {

class OSXTriStrip : public TriStrip {
public:
    struct Vertex {
        float x, y, z;
        uint32_t color; // ARGB
        float u, v;
    };

    explicit OSXTriStrip(int vertexCount);
    OSXTriStrip(const OSXTriStrip&) = delete;
    OSXTriStrip& operator=(const OSXTriStrip&) = delete;

    void setColor(uint32_t argb) override;
    void setPosition(int index, float x, float y, float z) override;
    void setTexCoord(int index, float u, float v) override;
    void setColor(int index, uint32_t argb) override;

    int getVertexCount() const { return static_cast<int>(mVertices.size()); }
    const Vertex* getVertices() const { return mVertices.data(); }

private:
    std::vector<Vertex> mVertices;
};

} // namespace Tesk

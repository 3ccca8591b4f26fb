#pragma once
// A triangle strip of coloured vertices that the game fills and Graphics::drawTriStrip draws.
//
// Strips are created by Environment::createTriStrip (n vertices, all fields 0) and owned by the
// caller. Vertex i and its neighbours i+1, i+2 form a triangle. Positions are in virtual
// viewport pixels plus a depth; colours are ARGB words (alpha in the top byte). Indices must lie
// in [0, vertex count): an index outside is a programming error.
#include <cstdint>

namespace Tesk {

class TriStrip {
public:
    virtual ~TriStrip() = default;

    // Gives every vertex the colour.
    virtual void setColor(uint32_t argb) = 0;
    virtual void setPosition(int index, float x, float y, float z) = 0;
    virtual void setTexCoord(int index, float u, float v) = 0;
    virtual void setColor(int index, uint32_t argb) = 0;
};

} // namespace Tesk

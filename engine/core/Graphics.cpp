/*
 * Supplies the defaults a renderer may inherit: both drawing forms end in the integer drawImage
 * overload, which each concrete renderer must implement.
 */
#include "engine/core/Graphics.h"

#include "engine/lib/Rect.h"

namespace Tesk {

void Graphics::drawImage(Image* image, const TeskLib::Rect& source) {
    drawImage(image, static_cast<int>(source.left), static_cast<int>(source.top),
              static_cast<int>(source.right - source.left),
              static_cast<int>(source.bottom - source.top));
}

void Graphics::drawImagePolygon(Image* image, const TeskLib::Rect& frame, const float*, int count) {
    if (count >= 3) {
        drawImage(image, frame);
    }
}

uint32_t Graphics::replaceAlpha(uint32_t argb, float alpha) {
    const float clamped = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    // Alpha 0.5 gives 127.5, truncated to 127, so the top byte becomes 0x7F and the colour bits
    // stay.
    return (argb & 0x00FFFFFF) | (static_cast<uint32_t>(clamped * 255.0f) << 24);
}

} // namespace Tesk

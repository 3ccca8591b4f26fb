#include "engine/core/Graphics.h"

#include "engine/lib/Rect.h"

namespace Tesk {

void Graphics::drawImage(Image* image, const TeskLib::Rect& source) {
    drawImage(image, static_cast<int>(source.left), static_cast<int>(source.top),
              static_cast<int>(source.right - source.left),
              static_cast<int>(source.bottom - source.top));
}

} // namespace Tesk

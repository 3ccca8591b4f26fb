#pragma once
// The picture an image description draws into: premultiplied floating-point RGBA, composited
// "over" shape by shape. toRgba() ends it as 8-bit straight alpha for PNG, with the colour of
// every fully transparent pixel taken from its nearest visible neighbours, so that the game's
// linear texture filtering never mixes in black at the edges (no dark fringes).
#include "DescriptionLine.h"

#include <cstdint>
#include <vector>

class Canvas {
public:
    static const int MAX_SIDE = 2048;

    Canvas(int width, int height);

    int width() const { return mWidth; }
    int height() const { return mHeight; }

    // Composites `color` (straight alpha) scaled by `coverage` (0..1) over the pixel.
    void blend(int x, int y, const Color& color, double coverage);
    // Multiplies the pixel's colour (not its alpha) by `factor`.
    void tint(int x, int y, double factor);
    double alphaAt(int x, int y) const { return mPixels[index(x, y) + 3]; }
    Color colorAt(int x, int y) const;

    std::vector<uint8_t> toRgba() const;

private:
    size_t index(int x, int y) const { return (static_cast<size_t>(y) * mWidth + x) * 4; }

    int mWidth;
    int mHeight;
    std::vector<double> mPixels; // premultiplied r, g, b, a per pixel
};

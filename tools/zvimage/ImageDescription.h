#pragma once
// An image description (".img"): "size W H" first, an optional "seed N" and an optional
// "scale ball" (the picture gets BallArt::BALL_ART_SCALE texels per unit of its description),
// then one shape per line, drawn in order (see Painter). render() throws DescriptionError naming
// the file and the line for anything wrong, before any output is written.
#include <cstdint>
#include <string>
#include <vector>

namespace ImageDescription {

struct Rendered {
    int width = 0; // in texels: the described size times the scale
    int height = 0;
    std::vector<uint8_t> rgba; // straight alpha, rows from the top
};

Rendered render(const std::string& path);

} // namespace ImageDescription

#include "ImageDescription.h"

#include "Canvas.h"
#include "Description.h"
#include "DescriptionError.h"
#include "Painter.h"
#include "game/balls/BallArt.h"

namespace ImageDescription {

Rendered render(const std::string& path) {
    const std::vector<DescriptionLine> lines = Description::read(path);
    if (lines.empty() || lines.front().command() != "size")
        throw DescriptionError(path + ":" + std::to_string(lines.empty() ? 1 : lines[0].line()) +
                               ": the description must start with \"size WIDTH HEIGHT\"");
    const DescriptionLine& size = lines.front();
    const int width = static_cast<int>(size.wordNumber(0, "width", 1, Canvas::MAX_SIDE));
    const int height = static_cast<int>(size.wordNumber(1, "height", 1, Canvas::MAX_SIDE));
    if (size.wordNumber(0, "width", 1, Canvas::MAX_SIDE) != width ||
        size.wordNumber(1, "height", 1, Canvas::MAX_SIDE) != height)
        size.fail("the size must be whole pixels");
    size.finish(2);
    // "seed N" and "scale ball" may follow, once each, in either order.
    uint64_t seed = 1;
    int scale = 1;
    size_t first = 1;
    bool seeded = false, scaled = false;
    for (; first < lines.size(); ++first) {
        const DescriptionLine& line = lines[first];
        if (line.command() == "seed" && !seeded) {
            seed = static_cast<uint64_t>(line.wordNumber(0, "seed", 0, 1e9));
            line.finish(1);
            seeded = true;
        } else if (line.command() == "scale" && !scaled) {
            if (line.words().size() != 1 || line.words()[0] != "ball")
                line.fail("the only scale is \"ball\" (the ball art's resolution)");
            line.finish(1);
            scale = BallArt::BALL_ART_SCALE;
            scaled = true;
        } else {
            break;
        }
    }
    if (width * scale > Canvas::MAX_SIDE || height * scale > Canvas::MAX_SIDE)
        size.fail("the scaled picture is larger than " + std::to_string(Canvas::MAX_SIDE) +
                  " pixels");
    Canvas canvas(width * scale, height * scale);
    Painter painter(canvas, seed, scale);
    for (size_t i = first; i < lines.size(); ++i) {
        const std::string& command = lines[i].command();
        if (command == "size" || command == "seed" || command == "scale")
            lines[i].fail("only allowed once, at the start");
        painter.draw(lines[i]);
    }
    return Rendered{canvas.width(), canvas.height(), canvas.toRgba()};
}

} // namespace ImageDescription

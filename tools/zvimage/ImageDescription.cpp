#include "ImageDescription.h"

#include "Canvas.h"
#include "Description.h"
#include "DescriptionError.h"
#include "Painter.h"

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
    Canvas canvas(width, height);
    uint64_t seed = 1;
    size_t first = 1;
    if (lines.size() > 1 && lines[1].command() == "seed") {
        seed = static_cast<uint64_t>(lines[1].wordNumber(0, "seed", 0, 1e9));
        lines[1].finish(1);
        first = 2;
    }
    Painter painter(canvas, seed);
    for (size_t i = first; i < lines.size(); ++i) {
        if (lines[i].command() == "size" || lines[i].command() == "seed")
            lines[i].fail("only allowed once, at the start");
        painter.draw(lines[i]);
    }
    return Rendered{width, height, canvas.toRgba()};
}

} // namespace ImageDescription

/*
 * Turns a description file into finished pixels. render() reads all lines, takes the size and the
 * optional seed and scale from the top, checks that the scaled picture is a whole number of texels
 * within the canvas limit, and then hands the remaining lines to one Painter in file order. The
 * Painter draws into a Canvas owned by render(), which is converted to 8-bit only after the last
 * shape.
 */
#include "ImageDescription.h"

#include "Canvas.h"
#include "Description.h"
#include "DescriptionError.h"
#include "Painter.h"
#include "game/balls/BallArt.h"

#include <cmath>

namespace ImageDescription {

namespace {
// "scale F": a picture drawn from its description at F times its described size.
const double MIN_SCALE = 0.25;
const double MAX_SCALE = 4;
} // namespace

Rendered render(const std::string& path) {
    const std::vector<DescriptionLine> lines = Description::read(path);
    if (lines.empty() || lines.front().command() != "size")
        throw DescriptionError(path + ":" + std::to_string(lines.empty() ? 1 : lines[0].line()) +
                               ": the description must start with \"size WIDTH HEIGHT\"");
    const DescriptionLine& size = lines.front();
    const int width = static_cast<int>(size.wordNumber(0, "width", 1, Canvas::MAX_SIDE));
    const int height = static_cast<int>(size.wordNumber(1, "height", 1, Canvas::MAX_SIDE));
    // The casts above cut off fractions, so comparing with the numbers as written catches them:
    // 64.5 became 64 and is refused.
    if (size.wordNumber(0, "width", 1, Canvas::MAX_SIDE) != width ||
        size.wordNumber(1, "height", 1, Canvas::MAX_SIDE) != height)
        size.fail("the size must be whole pixels");
    size.finish(2);
    // "seed N" and "scale ball" or "scale F" may follow, once each, in either order.
    uint64_t seed = 1;
    double scale = 1;
    size_t first = 1;
    bool seeded = false;
    const DescriptionLine* scaleLine = nullptr;
    for (; first < lines.size(); ++first) {
        const DescriptionLine& line = lines[first];
        // A second "seed" or "scale" fails its guard and ends this loop; the drawing loop below
        // then rejects it with a clear message.
        if (line.command() == "seed" && !seeded) {
            seed = static_cast<uint64_t>(line.wordNumber(0, "seed", 0, 1e9));
            line.finish(1);
            seeded = true;
        } else if (line.command() == "scale" && scaleLine == nullptr) {
            if (line.words().size() == 1 && line.words()[0] == "ball")
                scale = BallArt::BALL_ART_SCALE;
            else
                scale = line.wordNumber(0, "the scale", MIN_SCALE, MAX_SCALE);
            line.finish(1);
            scaleLine = &line;
        } else {
            break;
        }
    }
    // For example, width 64 at scale 0.25 gives 16 and passes, but 50 gives 12.5 and is refused
    // further down.
    const double scaledWidth = width * scale, scaledHeight = height * scale;
    if (scaledWidth > Canvas::MAX_SIDE || scaledHeight > Canvas::MAX_SIDE)
        size.fail("the scaled picture is larger than " + std::to_string(Canvas::MAX_SIDE) +
                  " pixels");
    // A picture made smaller must still be whole pixels, so that the scene can scale it back
    // to exactly its described size.
    if (scaleLine != nullptr && (std::abs(scaledWidth - std::lround(scaledWidth)) > 1e-6 ||
                                 std::abs(scaledHeight - std::lround(scaledHeight)) > 1e-6 ||
                                 std::lround(scaledWidth) < 1 || std::lround(scaledHeight) < 1))
        scaleLine->fail("the scaled size must be whole pixels");
    // Rounded, not cut off, because the product may lie a hair below the whole number it stands
    // for.
    Canvas canvas(static_cast<int>(std::lround(scaledWidth)),
                  static_cast<int>(std::lround(scaledHeight)));
    Painter painter(canvas, seed, scale);
    // Order matters: later shapes are composited over earlier ones, and "noise" changes only what
    // is already there.
    for (size_t i = first; i < lines.size(); ++i) {
        const std::string& command = lines[i].command();
        if (command == "size" || command == "seed" || command == "scale")
            lines[i].fail("only allowed once, at the start");
        painter.draw(lines[i]);
    }
    return Rendered{canvas.width(), canvas.height(), canvas.toRgba()};
}

} // namespace ImageDescription

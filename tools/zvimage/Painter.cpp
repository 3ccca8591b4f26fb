/*
 * Draws one line of an image description onto the shared canvas. draw() picks a branch by the
 * line's command, reads all its attributes, calls finish() and only then paints. Most shapes give
 * fillShape() a signed distance and a fill colour, while glow, rays, puff and noise run their own
 * pixel loops. Geometry is worked out in description pixels, and Box translates to and from
 * texels. Randomness comes from one generator per line, so the order in which a branch takes its
 * numbers is part of how the picture looks.
 */
#include "Painter.h"

#include "SeededRandom.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

const double PI = 3.14159265358979323846;
// The furthest a coordinate may lie from the origin in description pixels, also used as the upper
// limit for radii and sizes.
const double MAX_COORD = 4096;

struct Vec3 {
    double x, y, z;
};

// The vector must not be zero, as its length is divided by.
Vec3 normalized(Vec3 v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

// Light from the top left and towards the viewer; y grows downwards in pictures.
const Vec3 LIGHT = normalized({-0.45, -0.65, 0.62});
// The direction midway between the light and the viewer, who looks along z. It is built from LIGHT
// and so has to be defined after it.
const Vec3 HALFWAY = normalized({LIGHT.x, LIGHT.y, LIGHT.z + 1.0});

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// The two edges must differ, or this divides by zero; callers passing a variable width check first
// that it is above 0. Halfway between the edges the result is 0.5, and the slope is flat at both
// ends.
double smoothstep(double e0, double e1, double x) {
    const double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Alpha is blended along with the colour, so an outline and a fill of different opacity also run
// into each other smoothly.
Color mix(const Color& a, const Color& b, double t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                 a.a + (b.a - a.a) * t};
}

// Brightening past 1 is clipped per channel and alpha is left alone, so shading cannot change a
// shape's opacity.
Color scaled(const Color& c, double f) {
    return Color{clamp01(c.r * f), clamp01(c.g * f), clamp01(c.b * f), c.a};
}

Color added(const Color& c, double amount) {
    return Color{clamp01(c.r + amount), clamp01(c.g + amount), clamp01(c.b + amount), c.a};
}

using Random = SeededRandom;

// A new generator for every lattice point makes the value depend on seed and position alone, so
// noise can be asked for in any order without keeping a table.
uint64_t hash3(uint64_t seed, int64_t x, int64_t y) {
    Random r(seed ^ (static_cast<uint64_t>(x) * 0x632be59bd9b4e019ULL) ^
             (static_cast<uint64_t>(y) * 0x85157af5ULL));
    return r.next();
}

// Value noise with smooth interpolation, periodic over (periodX, periodY) lattice cells.
double valueNoise(uint64_t seed, double x, double y, int periodX, int periodY) {
    // floor() rather than a cast, so that the fraction stays in 0..1 for negative coordinates too.
    const double fx = std::floor(x), fy = std::floor(y);
    const double tx = x - fx, ty = y - fy;
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    auto at = [&](int64_t ix, int64_t iy) {
        // C++ gives a negative remainder for negative numbers, so the period is added and the
        // remainder taken again: with period 64, -1 becomes 63. This wrap is what makes the
        // pattern tile.
        ix = ((ix % periodX) + periodX) % periodX;
        iy = ((iy % periodY) + periodY) % periodY;
        // Keeps the top 53 bits, which a double holds exactly, and scales them to 0 up to but not
        // including 1.
        return (hash3(seed, ix, iy) >> 11) * (1.0 / 9007199254740992.0);
    };
    const int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
    const double a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    // Blends along x on the two rows and then between the rows. The result stays within the range
    // of the four corner values.
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Sphere shading of base colour at the normalised offset (nx, ny) inside a unit disc.
Color sphereShade(const Color& base, double nx, double ny, double highlight, double ambient) {
    // Offsets may lie outside the unit disc, as in the outline band of a ball; the max() keeps the
    // root real there and treats the point as the rim.
    const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
    const double diffuse = std::max(0.0, nx * LIGHT.x + ny * LIGHT.y + nz * LIGHT.z);
    // A faint bounce light from the bottom right keeps the dark side readable.
    const double bounce = std::max(0.0, nx * 0.55 + ny * 0.6 + nz * 0.1) * 0.18;
    // A fully lit point goes a little beyond the base colour: with ambient 0.42 the factor is 0.42
    // + 0.58 * 1.15 = 1.087 before the bounce light. scaled() clips what exceeds 1.
    Color c = scaled(base, ambient + (1.0 - ambient) * 1.15 * diffuse + bounce);
    // The high exponent confines the highlight to a small spot where the surface faces HALFWAY.
    const double spec =
        std::pow(std::max(0.0, nx * HALFWAY.x + ny * HALFWAY.y + nz * HALFWAY.z), 40.0);
    return added(c, spec * highlight);
}

// Pixel area over which a signed distance (pixels, negative inside) is smoothed.
double coverage(double distance, double soft) {
    // The edge itself gets 0.5. With `soft` 4 the value falls from 1 at distance -2 to 0 at +2, so
    // a distance of 1 gives 0.25. `soft` must be above 0.
    return clamp01(0.5 - distance / soft);
}

// The part of the canvas a shape has to visit, together with the conversion back. At scale 2,
// texel 5 has its centre at (5 + 0.5) / 2 = 2.75 description pixels.
struct Box {
    int x0, y0, x1, y1; // inclusive-exclusive texel range
    double scale;       // texels per description pixel
    // The centre of texel i in description pixels.
    double at(int i) const { return (i + 0.5) / scale; }
};

// The texels that a shape centred on (cx, cy) with half-extents rx, ry (description pixels) may
// touch.
Box boxAround(const Canvas& canvas, double scale, double cx, double cy, double rx, double ry) {
    Box b;
    b.scale = scale;
    // Widened beyond the exact bounds to take in edge texels that are only partly covered. A
    // centre of 10 with half-extent 4 at scale 2 gives 11 up to 30, the end not included. The
    // clamping to the canvas leaves an empty range for shapes wholly outside, so the loops do
    // nothing.
    b.x0 = std::max(0, static_cast<int>(std::floor((cx - rx) * scale)) - 1);
    b.y0 = std::max(0, static_cast<int>(std::floor((cy - ry) * scale)) - 1);
    b.x1 = std::min(canvas.width(), static_cast<int>(std::ceil((cx + rx) * scale)) + 2);
    b.y1 = std::min(canvas.height(), static_cast<int>(std::ceil((cy + ry) * scale)) + 2);
    return b;
}

// Fills a region given by its signed distance, with an optional outline band inside the edge.
// `colorAt` gives the fill colour at a pixel centre.
void fillShape(Canvas& canvas, const Box& box, double soft, double alpha,
               const std::function<double(double, double)>& distance,
               const std::function<Color(double, double)>& colorAt, const Color* outline,
               double outlineWidth) {
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            const double px = box.at(x), py = box.at(y);
            // Each texel is sampled once, at its centre; smooth edges come from the distance and
            // not from several samples.
            const double d = distance(px, py);
            const double cover = coverage(d, soft);
            if (cover <= 0.0)
                continue;
            Color c = colorAt(px, py);
            if (outline != nullptr && outlineWidth > 0) {
                // Measures the same ramp from a line `outlineWidth` further in. With width 2,
                // distance -1 gives 0 (outline colour), -2 gives an even mix and -3 gives 1 (fill
                // colour). The band therefore lies inside the shape and does not make it larger.
                const double inner = coverage(d + outlineWidth, 1.0);
                const double a = c.a;
                c = mix(*outline, c, inner);
                c.a = outline->a + (a - outline->a) * inner;
            }
            canvas.blend(x, y, c, cover * alpha);
        }
    }
}

double ellipseDistance(double px, double py, double rx, double ry) {
    // A close approximation of the distance to an ellipse (exact for circles).
    const double k0 = std::hypot(px / rx, py / ry);
    // This is zero only at the centre, where the formula below would divide by zero; the distance
    // there is the shorter half-axis, negative for inside. For a circle of radius 10, a point 5
    // from the centre gives 0.5 * (0.5 - 1) / 0.05 = -5.
    const double k1 = std::hypot(px / (rx * rx), py / (ry * ry));
    if (k1 <= 0.0)
        return -std::min(rx, ry);
    return k0 * (k0 - 1.0) / k1;
}

void rotate(double& x, double& y, double degrees) {
    const double a = degrees * PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // Turns the point backwards into the shape's own axes, which makes the shape itself appear
    // turned clockwise on screen for a positive angle. Both results need the old x and y, so they
    // are held in temporaries first.
    const double rx = x * c + y * s, ry = -x * s + y * c;
    x = rx;
    y = ry;
}

double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double vx = bx - ax, vy = by - ay;
    const double len2 = vx * vx + vy * vy;
    // The position of the nearest point along the segment, 0 at a and 1 at b. Limiting it to that
    // range gives round ends. If both ends are the same point, the guard avoids a division by zero
    // and the distance is to that point.
    double t = len2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / len2 : 0.0;
    t = clamp01(t);
    return std::hypot(px - (ax + vx * t), py - (ay + vy * t));
}

double roundedRectDistance(double px, double py, double cx, double cy, double hw, double hh,
                           double radius) {
    // The rectangle is shrunk by the radius and the distance to it reduced by the same amount,
    // which rounds the corners. With half-size 10x6 and radius 2, the centre gives max(-8, -4) - 2
    // = -6, the distance to the nearest side. The radius must not exceed either half-size.
    const double qx = std::abs(px - cx) - (hw - radius);
    const double qy = std::abs(py - cy) - (hh - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

struct Common {
    double alpha;
    double soft;
};

Common common(const DescriptionLine& line) {
    // The lower limit on `soft` keeps the divisor in coverage() above zero.
    return Common{line.number("alpha", 0, 1, 1), line.number("soft", 0.25, 256, 1)};
}

double coord(const DescriptionLine& line, const char* name) {
    return line.number(name, -MAX_COORD, MAX_COORD);
}

// The lower limit matters because the shapes divide by their radii.
double radius(const DescriptionLine& line, const char* name) {
    return line.number(name, 0.25, MAX_COORD);
}

} // namespace

void Painter::draw(const DescriptionLine& line) {
    const std::string& shape = line.command();
    Canvas& canvas = mCanvas;
    const double k = mScale;
    // The picture's size in description pixels.
    const double pictureWidth = canvas.width() / k, pictureHeight = canvas.height() / k;
    // The shape count rises on every call, even for shapes that use no randomness, so adding or
    // removing a line changes the random look of the lines after it. A line's own "seed" gives it
    // another variation without touching the others. The arithmetic is unsigned and may wrap.
    const uint64_t shapeSeed =
        mSeed * 0x9e3779b97f4a7c15ULL + static_cast<uint64_t>(++mShapeIndex) * 7919 +
        static_cast<uint64_t>(line.integer("seed", 0, 1000000000, 0)) * 0x2545f4914f6cdd1dULL;
    // Branches draw from this in a fixed order. Taking a number earlier, or taking one more,
    // changes every random value after it in that shape.
    Random random(shapeSeed);

    if (shape == "ball" || shape == "eye") {
        // A shaded sphere with a dark outline; an eye is a white one with a thinner edge.
        const bool eye = shape == "eye";
        const double cx = coord(line, "x"), cy = coord(line, "y"), r = radius(line, "r");
        const Color base =
            eye ? line.color("color", Color{0.97, 0.96, 0.93, 1}) : line.color("color");
        const Color outline = line.color("outline", scaled(base, eye ? 0.25 : 0.35));
        // The default outline is about a tenth of the radius but has a floor so that small shapes
        // keep a visible edge: a ball of radius 20 gets 1.8, one of radius 10 gets 1.5.
        const double width =
            line.number("width", 0, r, eye ? std::max(1.0, r * 0.12) : std::max(1.5, r * 0.09));
        const double highlight = line.number("highlight", 0, 2, eye ? 0.5 : 0.75);
        const double ambient = line.number("ambient", 0, 1, eye ? 0.75 : 0.42);
        const Common c = common(line);
        line.finish();
        // Shading is normalised to the radius inside the outline, so the dark rim of the sphere
        // falls next to the outline instead of under it. The floor avoids a zero divisor when the
        // width equals the radius.
        const double inner = std::max(0.5, r - width);
        fillShape(
            canvas, boxAround(canvas, k, cx, cy, r, r), c.soft, c.alpha,
            [&](double px, double py) { return std::hypot(px - cx, py - cy) - r; },
            [&](double px, double py) {
                return sphereShade(base, (px - cx) / inner, (py - cy) / inner, highlight, ambient);
            },
            &outline, width);
        return;
    }
    if (shape == "pupil") {
        const double cx = coord(line, "x"), cy = coord(line, "y"), r = radius(line, "r");
        const Color base = line.color("color", Color{0.06, 0.05, 0.05, 1});
        const double glint = line.number("glint", 0, 1, 1);
        const Common c = common(line);
        line.finish();
        fillShape(
            canvas, boxAround(canvas, k, cx, cy, r, r), c.soft, c.alpha,
            [&](double px, double py) { return std::hypot(px - cx, py - cy) - r; },
            [&](double, double) { return base; }, nullptr, 0);
        if (glint > 0) {
            // The glint sits up and to the left, on the side LIGHT comes from. For radius 10 it is
            // centred 3.5 left of and 3.8 above the middle, with radius 2.8.
            const double gx = cx - r * 0.35, gy = cy - r * 0.38, gr = std::max(0.8, r * 0.28);
            // `glint` serves as the alpha of the white spot, so it fades the spot rather than
            // shrinking it.
            const Color white{1, 1, 1, glint};
            fillShape(
                canvas, boxAround(canvas, k, gx, gy, gr, gr), 1.0, c.alpha,
                [&](double px, double py) { return std::hypot(px - gx, py - gy) - gr; },
                [&](double, double) { return white; }, nullptr, 0);
        }
        return;
    }
    if (shape == "disc" || shape == "ellipse" || shape == "shadow") {
        const double cx = coord(line, "x"), cy = coord(line, "y");
        double rx, ry;
        if (shape == "disc") {
            rx = ry = radius(line, "r");
        } else {
            rx = radius(line, "rx");
            ry = radius(line, "ry");
        }
        const bool shadow = shape == "shadow";
        const Color base = shadow ? line.color("color", Color{0, 0, 0, 0.45}) : line.color("color");
        const double angle = line.number("angle", -360, 360, 0);
        const bool hasOutline = line.has("outline");
        const Color outline = line.color("outline", base);
        // Without an outline colour the default width is 0; with one, it is 1.5. The limit stops
        // the band from reaching past the centre.
        const double width = line.number("width", 0, std::min(rx, ry), hasOutline ? 1.5 : 0);
        const std::string shade = line.choice("shade", {"flat", "sphere", "top"}, "flat");
        const double alpha = line.number("alpha", 0, 1, 1);
        // A shadow is blurred over its whole shorter half-axis by default, while the other two get
        // an ordinary one-pixel edge.
        const double soft = line.number("soft", 0.25, 256, shadow ? std::min(rx, ry) : 1);
        line.finish();
        // The longer half-axis is used in both directions, so the box holds the shape at any
        // angle, and `soft` is added for the blurred edge.
        const double reach = std::max(rx, ry) + soft;
        fillShape(
            canvas, boxAround(canvas, k, cx, cy, reach, reach), soft, alpha,
            [&](double px, double py) {
                double x = px - cx, y = py - cy;
                // For a shadow the ramp is moved inwards by half its width. With ry and soft both
                // 10, the centre has distance -10 + 5 = -5, which is full coverage, and the edge
                // has +5, which is none.
                rotate(x, y, angle);
                // A soft shadow fades out from its centre line to its edge.
                return shadow ? ellipseDistance(x, y, rx, ry) + soft * 0.5
                              : ellipseDistance(x, y, rx, ry);
            },
            [&](double px, double py) {
                if (shade == "sphere")
                    return sphereShade(base, (px - cx) / rx, (py - cy) / ry, 0.5, 0.5);
                // Falls evenly from 1.15 times the base colour at the top edge to 0.85 at the
                // bottom.
                if (shade == "top")
                    return scaled(base, 1.15 - 0.3 * clamp01((py - (cy - ry)) / (2 * ry)));
                return base;
            },
            hasOutline ? &outline : nullptr, width);
        return;
    }
    if (shape == "ring") {
        const double cx = coord(line, "x"), cy = coord(line, "y"), r = radius(line, "r");
        const double width = line.number("width", 0.25, r);
        const Color base = line.color("color");
        const Common c = common(line);
        line.finish();
        fillShape(
            canvas, boxAround(canvas, k, cx, cy, r + width, r + width), c.soft, c.alpha,
            [&](double px, double py) {
                // The band is centred on the radius: r 10 and width 4 cover the distances from 8
                // to 12.
                return std::abs(std::hypot(px - cx, py - cy) - r) - width * 0.5;
            },
            [&](double, double) { return base; }, nullptr, 0);
        return;
    }
    if (shape == "glow") {
        // A soft radial light: full at the centre, fading to nothing at the radius; `core`
        // whitens the middle.
        const double cx = coord(line, "x"), cy = coord(line, "y");
        // "r" wins over "rx" when both are given, and without "ry" the glow is round.
        const double rx = line.has("r") ? radius(line, "r") : radius(line, "rx");
        const double ry = line.has("ry") ? radius(line, "ry") : rx;
        const double angle = line.number("angle", -360, 360, 0);
        const Color base = line.color("color");
        const double power = line.number("power", 0.1, 16, 2);
        const double core = line.number("core", 0, 1, 0);
        const double alpha = line.number("alpha", 0, 1, 1);
        line.finish();
        const Box box = boxAround(canvas, k, cx, cy, std::max(rx, ry), std::max(rx, ry));
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x = box.x0; x < box.x1; ++x) {
                double dx = box.at(x) - cx, dy = box.at(y) - cy;
                rotate(dx, dy, angle);
                const double t = std::hypot(dx / rx, dy / ry);
                // Besides skipping texels outside, this keeps the base of pow() below positive.
                if (t >= 1.0)
                    continue;
                Color c = base;
                // Runs from white at the centre to the base colour at the fraction `core` of the
                // radius. The check keeps smoothstep() from dividing by zero.
                if (core > 0)
                    c = mix(Color{1, 1, 1, base.a}, base, smoothstep(0, core, t));
                // With the default power of 2, a texel halfway out gets a quarter of the strength.
                // The falloff reaches zero at the rim, so no separate edge smoothing is needed.
                canvas.blend(x, y, c, alpha * std::pow(1.0 - t, power));
            }
        }
        return;
    }
    if (shape == "rays") {
        // Thin light rays from a centre, as in a lens flare or a sparkle.
        const double cx = coord(line, "x"), cy = coord(line, "y"), r = radius(line, "r");
        const int count = line.integer("count", 1, 64, 6);
        const double sharp = line.number("sharpness", 1, 4000, 60);
        const double rotation = line.number("angle", -360, 360, 0) * PI / 180.0;
        const double power = line.number("power", 0.1, 16, 1.5);
        const double jitter = line.number("jitter", 0, 1, 0);
        const Color base = line.color("color");
        const double alpha = line.number("alpha", 0, 1, 1);
        line.finish();
        // One length per ray is fixed before painting, so that all texels of a ray agree on where
        // it ends. With jitter 0 every ray has the full length.
        std::vector<double> lengths(static_cast<size_t>(count));
        for (double& l : lengths)
            l = 1.0 - jitter * random.uniform();
        const Box box = boxAround(canvas, k, cx, cy, r, r);
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x = box.x0; x < box.x1; ++x) {
                const double dx = box.at(x) - cx, dy = box.at(y) - cy;
                const double d = std::hypot(dx, dy);
                double a = std::atan2(dy, dx) - rotation;
                // Brings the angle into 0..2*PI. The first fmod() can still be negative, hence the
                // added turn and the second one.
                a = std::fmod(std::fmod(a, 2 * PI) + 2 * PI, 2 * PI);
                // The angle counted in ray spacings. With 4 rays, 100 degrees gives 1.11, so the
                // nearest ray is 1. The remainder wraps the slots just below a full turn back to
                // ray 0.
                const double slot = a / (2 * PI) * count;
                const int ray = static_cast<int>(std::floor(slot + 0.5)) % count;
                // Turns the leftover part of a slot into an arc length at this distance, so that
                // the ray's width can be given in pixels. In the example above it is 10 degrees of
                // arc.
                const double off = (slot - std::floor(slot + 0.5)) * 2 * PI * d / count;
                const double reach = r * lengths[static_cast<size_t>(ray)];
                // Past this check `reach` is above zero and d / reach is below 1, which the
                // divisions and pow() below rely on.
                if (d >= reach)
                    continue;
                // Ray width in pixels grows a little towards the centre.
                const double widthPx = std::max(0.6, r * 2.0 / sharp * (1.0 - d / reach) + 0.5);
                // A bell curve across the ray: at one `widthPx` to the side about 61 percent of
                // the strength is left.
                const double across = std::exp(-(off * off) / (2 * widthPx * widthPx));
                canvas.blend(x, y, base, alpha * across * std::pow(1.0 - d / reach, power));
            }
        }
        return;
    }
    if (shape == "puff") {
        // A soft, lumpy cloud of dust or smoke made of overlapping blobs.
        const double cx = coord(line, "x"), cy = coord(line, "y"), r = radius(line, "r");
        const int lumps = line.integer("lumps", 1, 64, 7);
        const Color base = line.color("color");
        const double grain = line.number("grain", 0, 1, 0.25);
        const double alpha = line.number("alpha", 0, 1, 1);
        line.finish();
        struct Lump {
            double x, y, r;
        };
        std::vector<Lump> blobs;
        for (int i = 0; i < lumps; ++i) {
            // Lumps stay inside the radius: distance plus lump radius is at most r.
            const double a = random.range(0, 2 * PI), d = random.range(0, r * 0.4);
            // The offset is at most 0.4 r, so the cap r - d is at least 0.6 r and the lump radius
            // stays well above zero. At the full offset, a drawn radius of 0.65 r is cut to 0.6 r.
            blobs.push_back({cx + std::cos(a) * d, cy + std::sin(a) * d,
                             std::min(r - d, r * random.range(0.45, 0.65))});
        }
        // Taken after the lumps, so changing their number also changes the grain pattern.
        const uint64_t noiseSeed = random.next();
        const Box box = boxAround(canvas, k, cx, cy, r, r);
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x = box.x0; x < box.x1; ++x) {
                const double px = box.at(x), py = box.at(y);
                double density = 0;
                for (const Lump& b : blobs) {
                    // The distance as a fraction of the lump's radius. Each lump adds a bump that
                    // reaches zero smoothly at its rim, and overlapping lumps add up.
                    const double t = std::hypot(px - b.x, py - b.y) / b.r;
                    if (t < 1)
                        density += (1 - t * t) * (1 - t * t);
                }
                if (density <= 0)
                    continue;
                // A noise cell is 0.18 r wide, so the puff spans about 11 cells, far fewer than
                // the 64 after which the pattern would repeat.
                const double n = valueNoise(noiseSeed, px / (r * 0.18), py / (r * 0.18), 64, 64);
                // The exponential keeps piled-up lumps from growing past full opacity: a density
                // of 1 gives 0.89. At the default grain of 0.25 the noise multiplies this by 0.75
                // to 1.25, so the result is clamped when blended.
                const double a = (1 - std::exp(-density * 2.2)) * (1 - grain + grain * 2 * n);
                const double light = 1.08 - 0.2 * clamp01((py - (cy - r)) / (2 * r));
                canvas.blend(x, y, scaled(base, light), alpha * clamp01(a));
            }
        }
        return;
    }
    if (shape == "splat") {
        // A glossy blob with a wobbly edge and droplets around it.
        const double cx = coord(line, "x"), cy = coord(line, "y"), r = radius(line, "r");
        const int drops = line.integer("drops", 0, 64, 7);
        const double wobble = line.number("wobble", 0, 0.5, 0.14);
        const Color base = line.color("color");
        const Color outline = line.color("outline", scaled(base, 0.45));
        const double width = line.number("width", 0, r, std::max(1.0, r * 0.06));
        const Common c = common(line);
        line.finish();
        // Indexed directly by the number of waves around the edge, so only slots 2 to 6 are
        // filled. A single wave would mostly shift the blob sideways.
        double amp[7], phase[7];
        // This `k` hides the texel scale of the same name inside the loop, as does the one in
        // edge(). More waves get less height: the divisor is 1 for two waves and 3 for six.
        for (int k = 2; k < 7; ++k) {
            amp[k] = wobble * random.range(0.3, 1.0) / (k * 0.5);
            phase[k] = random.range(0, 2 * PI);
        }
        auto edge = [&](double angle) {
            double f = 1;
            // The wave counts are whole numbers, so the edge closes without a step where atan2()
            // jumps from PI to -PI.
            for (int k = 2; k < 7; ++k)
                f += amp[k] * std::sin(k * angle + phase[k]);
            return r * f;
        };
        // Covers the widest possible edge: the largest heights add up to (1 + 1/1.5 + 1/2 + 1/2.5
        // + 1/3) = 2.9 times the wobble, just under the 3 used here.
        const double reach = r * (1 + wobble * 3);
        auto shade = [&](double px, double py) {
            const double nx = (px - cx) / reach * 1.2, ny = (py - cy) / reach * 1.2;
            // The offsets are limited because the wobbly edge does not follow the round sphere the
            // shading assumes.
            return sphereShade(base, std::clamp(nx, -0.95, 0.95), std::clamp(ny, -0.95, 0.95), 0.55,
                               0.6);
        };
        fillShape(
            canvas, boxAround(canvas, k, cx, cy, reach, reach), c.soft, c.alpha,
            [&](double px, double py) {
                const double dx = px - cx, dy = py - cy;
                // This is the gap along the line from the centre, not the true shortest distance,
                // but it is zero exactly on the edge.
                return std::hypot(dx, dy) - edge(std::atan2(dy, dx));
            },
            shade, &outline, width);
        for (int i = 0; i < drops; ++i) {
            // Each droplet takes its angle, distance and size in turn, so raising `drops` leaves
            // the earlier ones where they were.
            const double a = random.range(0, 2 * PI);
            const double d = r * random.range(1.15, 1.7);
            const double dr = r * random.range(0.07, 0.18);
            const double dx = cx + std::cos(a) * d, dy = cy + std::sin(a) * d;
            fillShape(
                canvas, boxAround(canvas, k, dx, dy, dr, dr), c.soft, c.alpha,
                [&](double px, double py) { return std::hypot(px - dx, py - dy) - dr; },
                [&](double px, double py) {
                    return sphereShade(base, (px - dx) / dr * 0.8, (py - dy) / dr * 0.8, 0.5, 0.6);
                },
                &outline, std::min(width, dr * 0.3));
        }
        return;
    }
    if (shape == "rect") {
        // A rounded rectangle: panels, buttons, frames and tiles. `color2` makes a vertical
        // gradient, `bevel` lights the top-left edge and darkens the bottom-right one.
        const double x0 = coord(line, "x"), y0 = coord(line, "y");
        const double w = line.number("w", 0.5, MAX_COORD), h = line.number("h", 0.5, MAX_COORD);
        // Half the shorter side is the largest radius roundedRectDistance() can handle.
        const double rad = line.number("radius", 0, std::min(w, h) * 0.5, 0);
        const Color base = line.color("color");
        const Color base2 = line.color("color2", base);
        const bool hasOutline = line.has("outline");
        const Color outline = line.color("outline", base);
        const double width = line.number("width", 0, std::min(w, h) * 0.5, hasOutline ? 2 : 0);
        const double bevel = line.number("bevel", 0, std::min(w, h) * 0.5, 0);
        const double bevelStrength = line.number("bevelstrength", 0, 1, 0.35);
        const Common c = common(line);
        line.finish();
        // x and y name the top-left corner, while the distance and the box work from the centre.
        const double cx = x0 + w * 0.5, cy = y0 + h * 0.5;
        auto dist = [&](double px, double py) {
            return roundedRectDistance(px, py, cx, cy, w * 0.5, h * 0.5, rad);
        };
        fillShape(
            canvas, boxAround(canvas, k, cx, cy, w * 0.5 + c.soft, h * 0.5 + c.soft), c.soft,
            c.alpha, dist,
            [&](double px, double py) {
                Color col = mix(base, base2, clamp01((py - y0) / h));
                if (bevel > 0) {
                    const double d = dist(px, py);
                    // The change of the distance across one pixel gives the outward direction of
                    // the nearest edge: about (0, -1) at the top side and (1, 0) at the right
                    // side.
                    const double gx = dist(px + 0.5, py) - dist(px - 0.5, py);
                    const double gy = dist(px, py + 0.5) - dist(px, py - 0.5);
                    const double facing = -(gx * -0.6 + gy * -0.8); // >0 faces away from light
                    // Starts at full strength on the inner side of the outline and fades to
                    // nothing `bevel` pixels further in.
                    const double band = 1.0 - smoothstep(0, bevel, -d - width);
                    // At the top side `facing` is -0.8, so with the default strength of 0.35 the
                    // colour is raised by up to 0.28; the bottom side is lowered by as much.
                    col = added(col, -facing * band * bevelStrength);
                }
                return col;
            },
            hasOutline ? &outline : nullptr, width);
        return;
    }
    if (shape == "flame") {
        // A tongue of flame standing on a round base at (x, y) and licking up to y - h: its
        // width narrows towards the tip, its centre line sways and its edge carries a few smaller
        // tongues, all from the seed, so flames of different seeds flicker when mixed. Coloured
        // from `color` at the base through `color2` to a darker `tip`, brighter in the middle.
        const double cx = coord(line, "x"), cy = coord(line, "y"), r = radius(line, "r");
        const double h = radius(line, "h");
        const Color base = line.color("color");
        const Color body = line.color("color2", base);
        const Color tip = line.color("tip", scaled(body, 0.7));
        const double sway = line.number("sway", 0, 4, 0.35);
        const Common c = common(line);
        line.finish();
        // `bend` is how far the tip leans to one side, up to `sway` radii either way.
        const double phase = random.range(0, 2 * PI), bend = random.range(-1, 1) * sway * r;
        const double lick = random.range(2.5, 4.5), lickPhase = random.range(0, 2 * PI);
        auto centreAt = [&](double t) {
            // Here t is 0 at the base and 1 at the tip. Both terms vanish at 0, so the flame stays
            // fixed on its base however strongly it sways.
            return cx + bend * t * t + std::sin(phase + t * 2.6) * sway * r * 0.35 * t;
        };
        auto halfWidth = [&](double t) {
            const double taper = std::pow(clamp01(1 - t), 1.3);
            // The half-width is r at the base, matching the round foot, and 0 at the tip. The
            // ripple is weighted by t, so the small tongues show only higher up.
            return r * taper * (1 + 0.16 * std::sin(lickPhase + t * lick * PI) * t);
        };
        auto distance = [&](double px, double py) {
            // Below the base line the shape is the lower half of a circle. On the line itself both
            // formulas give |px - cx| - r, so the two parts join without a seam.
            if (py >= cy)
                return std::hypot(px - cx, py - cy) - r;
            const double t = (cy - py) / h;
            if (t >= 1)
                return std::hypot(px - centreAt(1), py - (cy - h));
            // Measured sideways along the row, which is enough because the flame has one centre
            // and one width at each height.
            return std::abs(px - centreAt(t)) - halfWidth(t);
        };
        fillShape(
            canvas, boxAround(canvas, k, cx, cy - h * 0.5, r * (1 + sway) + c.soft, h * 0.5 + r),
            c.soft, c.alpha, distance,
            [&](double px, double py) {
                const double t = clamp01((cy - py) / h);
                // The width goes to 0 at the tip, so the height is held at 0.98 and the result at
                // no less than 0.5 before it is divided by.
                const double w = std::max(0.5, halfWidth(std::min(t, 0.98)));
                const double across = clamp01(std::abs(px - centreAt(t)) / w);
                // Two blends joined at half height: t 0.25 is midway between base and body, 0.5 is
                // pure body, and 0.75 is midway between body and tip.
                Color col = t < 0.5 ? mix(base, body, t * 2) : mix(body, tip, t * 2 - 1);
                return scaled(col, 1.12 - 0.35 * across * across);
            },
            nullptr, 0);
        return;
    }
    if (shape == "strand") {
        // A rope along the whole picture height, centred on x: the strand renderer lays the
        // picture's height along the strand and its width across it. Shaded as a cylinder lit
        // from the left, with diagonal fibres that repeat seamlessly from the bottom edge to the
        // top, and opaque up to both ends so no gap shows at the balls.
        const double cx = coord(line, "x"), half = radius(line, "r");
        const Color base = line.color("color");
        const Color outline = line.color("outline", scaled(base, 0.35));
        const double width = line.number("width", 0, half, std::max(1.0, half * 0.18));
        const double fibres = line.number("fibres", 0, 1, 0.25);
        const double twist = line.number("twist", 0, 16, 2);
        const Common c = common(line);
        line.finish();
        const double h = pictureHeight;
        const double inner = std::max(0.5, half - width);
        // The distance looks only at x and the box spans the full height, which keeps the top and
        // bottom rows as solid as the rest.
        fillShape(
            canvas, boxAround(canvas, k, cx, h * 0.5, half, h * 0.5), c.soft, c.alpha,
            [&](double px, double) { return std::abs(px - cx) - half; },
            [&](double px, double py) {
                // Beyond the inner edge the offset is held at the rim value, so the shading under
                // the outline does not change further.
                const double nx = std::clamp((px - cx) / inner, -1.0, 1.0);
                Color col = sphereShade(base, nx, 0, 0.45, 0.45);
                // A whole number of turns over the height, so it tiles.
                const double turns =
                    std::max(1.0, std::round(twist * std::max(1.0, h / (4 * half))));
                // Over the full height the phase moves by whole turns, so the top and bottom rows
                // match. Turns grow with the height: h 64, half 8 and twist 2 give 2 * 64 / 32 =
                // 4, and at least one is used. The nx part shifts the phase by a turn across the
                // rope, which slants the fibres.
                const double phase = 2 * PI * (py / h * turns + nx * 0.5);
                // Fibres only darken: the factor runs from 1 down to 1 - 0.6 * fibres, or 0.85 at
                // the default.
                return scaled(col, 1.0 - fibres * 0.5 * (1 + std::sin(phase)) * 0.6);
            },
            &outline, width);
        return;
    }
    if (shape == "polygon") {
        // Corners as x,y pairs; even-odd filling; a cursor, an arrow, a shard.
        const std::vector<double> p = line.numbers("points", -MAX_COORD, MAX_COORD);
        if (p.size() < 6 || p.size() % 2 != 0)
            line.fail("\"points\" needs at least three x,y pairs");
        const Color base = line.color("color");
        const Color base2 = line.color("color2", base);
        const bool hasOutline = line.has("outline");
        const Color outline = line.color("outline", base);
        const double width = line.number("width", 0, 256, hasOutline ? 1.5 : 0);
        const Common c = common(line);
        line.finish();
        const size_t n = p.size() / 2;
        double minX = p[0], maxX = p[0], minY = p[1], maxY = p[1];
        for (size_t i = 0; i < n; ++i) {
            minX = std::min(minX, p[2 * i]);
            maxX = std::max(maxX, p[2 * i]);
            minY = std::min(minY, p[2 * i + 1]);
            maxY = std::max(maxY, p[2 * i + 1]);
        }
        // At least 1, so that a polygon with no height does not divide by zero in the gradient.
        const double spanY = std::max(1.0, maxY - minY);
        fillShape(
            canvas,
            boxAround(canvas, k, (minX + maxX) / 2, (minY + maxY) / 2, (maxX - minX) / 2 + c.soft,
                      (maxY - minY) / 2 + c.soft),
            c.soft, c.alpha,
            [&](double px, double py) {
                // One pass over the edges finds both the distance to the nearest one and, by
                // counting crossings, whether the point is inside.
                double d = 1e300;
                bool inside = false;
                // `j` trails `i` by one corner and starts at the last, so the closing edge is
                // included without repeating the first point.
                for (size_t i = 0, j = n - 1; i < n; j = i++) {
                    const double xi = p[2 * i], yi = p[2 * i + 1];
                    const double xj = p[2 * j], yj = p[2 * j + 1];
                    d = std::min(d, segmentDistance(px, py, xi, yi, xj, yj));
                    // Counts edges that cross this row to the right of the point. For a 10x10
                    // square at the origin and the point (5, 5), only the right side counts, and
                    // one crossing means inside. The first test also ensures yi and yj differ
                    // before the division, and counts a corner shared by two edges on one of them
                    // when the row passes through it.
                    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                        inside = !inside;
                }
                return inside ? -d : d;
            },
            [&](double, double py) { return mix(base, base2, clamp01((py - minY) / spanY)); },
            hasOutline ? &outline : nullptr, width);
        return;
    }
    if (shape == "line") {
        const double ax = coord(line, "x1"), ay = coord(line, "y1");
        const double bx = coord(line, "x2"), by = coord(line, "y2");
        const double width = line.number("width", 0.25, MAX_COORD);
        const Color base = line.color("color");
        const Common c = common(line);
        line.finish();
        // Subtracting half the width from the distance to the segment thickens it evenly, which
        // gives the line round ends.
        const double half = width * 0.5;
        fillShape(
            canvas,
            boxAround(canvas, k, (ax + bx) / 2, (ay + by) / 2,
                      std::abs(bx - ax) / 2 + half + c.soft, std::abs(by - ay) / 2 + half + c.soft),
            c.soft, c.alpha,
            [&](double px, double py) { return segmentDistance(px, py, ax, ay, bx, by) - half; },
            [&](double, double) { return base; }, nullptr, 0);
        return;
    }
    if (shape == "noise") {
        // Darkens and lightens what is already drawn with a smooth random pattern that
        // repeats across the picture's edges (for tiles).
        const double amount = line.number("amount", 0, 1);
        const double scale = line.number("scale", 1, MAX_COORD, 8);
        const int octaves = line.integer("octaves", 1, 6, 3);
        line.finish();
        // The cell count must be whole for the pattern to meet itself at the edges, so the cell
        // size is adjusted: a width of 100 at scale 8 gives 12.5, rounded to 13 cells. A picture
        // smaller than half a cell still gets one.
        const int periodX = std::max(1, static_cast<int>(std::lround(pictureWidth / scale)));
        const int periodY = std::max(1, static_cast<int>(std::lround(pictureHeight / scale)));
        const uint64_t noiseSeed = random.next();
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                // Clear texels have no colour to lighten or darken.
                if (canvas.alphaAt(x, y) <= 0)
                    continue;
                double n = 0, weight = 0, f = 1;
                for (int o = 0; o < octaves; ++o) {
                    // Goes through exactly periodX * f cells from the left edge to the right, the
                    // same number given to valueNoise() as the period, so both edges meet.
                    const double sx = (x + 0.5) / canvas.width() * periodX * f;
                    const double sy = (y + 0.5) / canvas.height() * periodY * f;
                    // Each octave has cells half the size and counts half as much, with its own
                    // seed so the layers do not line up. `f` is a power of two up to 32, so the
                    // cast to int is exact.
                    n += valueNoise(noiseSeed + o, sx, sy, periodX * static_cast<int>(f),
                                    periodY * static_cast<int>(f)) /
                         f;
                    weight += 1 / f;
                    f *= 2;
                }
                // Dividing by the summed weights (1 + 0.5 + 0.25 = 1.75 for three octaves) brings
                // the noise back to 0..1, and 0.5 leaves the colour as it is. An amount of 0.3
                // thus gives factors from 0.7 to 1.3.
                canvas.tint(x, y, 1.0 + amount * (n / weight - 0.5) * 2.0);
            }
        }
        return;
    }
    // Reached only when no branch above matched, since each of them returns.
    line.fail("unknown shape \"" + shape + "\"");
}

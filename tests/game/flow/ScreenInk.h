// What a screen element paints, measured in the window's pixels: the frame drawn with the
// element and again with it hidden differ exactly where the element shows. Layout tests compare
// these boxes (inside the viewport, apart from each other) instead of the sizes the objects
// report, which leave out what their art or glyphs draw past them.
#pragma once

#include "engine/platform/LinuxGraphics.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <vector>

namespace screenink {

// Window pixels, right and bottom exclusive; empty when nothing was painted.
struct Box {
    int l = 0, t = 0, r = 0, b = 0;
    bool empty() const { return r <= l || b <= t; }
    bool overlaps(const Box& o) const {
        return !empty() && !o.empty() && l < o.r && o.l < r && t < o.b && o.t < b;
    }
    bool inside(const Box& o) const { return l >= o.l && t >= o.t && r <= o.r && b <= o.b; }
};

inline std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "(" << box.l << "," << box.t << ")-(" << box.r << "," << box.b << ")";
}

// The window's pixels that show the virtual viewport, without the black bars beside or above it.
inline Box viewportOf(Tesk::LinuxGraphics& graphics) {
    const int w = graphics.getSurfaceWidth();
    const int h = graphics.getSurfaceHeight();
    const Tesk::LinuxGraphics::Viewport v = Tesk::LinuxGraphics::virtualViewport(w, h);
    const int bx = v.extraWidth / 2;
    const int by = v.extraHeight / 2;
    return {bx, by, w - (v.extraWidth - bx), h - (v.extraHeight - by)};
}

// Draws frames through `draw` (which begins and ends the frame) and measures elements.
class InkMeter {
public:
    InkMeter(Tesk::LinuxGraphics& graphics, std::function<void()> draw)
        : mGraphics(graphics), mDraw(std::move(draw)) {}

    // The frame as it is now, kept as the reference.
    void capture() {
        mDraw();
        mFull = readFrame(mGraphics, mGraphics.getSurfaceWidth(), mGraphics.getSurfaceHeight());
    }
    const std::vector<uint32_t>& frame() const { return mFull; }

    // The box of the pixels that change while `hide` is in force; `show` undoes it.
    Box measure(const std::function<void()>& hide, const std::function<void()>& show) {
        return changed(mFull, frameWithout(hide, show));
    }

    // The frame drawn while `hide` is in force; `show` undoes it. Keeping it lets a test compare
    // two altered frames with each other (changed) without drawing either again, frames being
    // what window tests cost in the emulated i386 build.
    std::vector<uint32_t> frameWithout(const std::function<void()>& hide,
                                       const std::function<void()>& show) {
        hide();
        mDraw();
        std::vector<uint32_t> without =
            readFrame(mGraphics, mGraphics.getSurfaceWidth(), mGraphics.getSurfaceHeight());
        show();
        return without;
    }

    // The box of the pixels in which two frames of this window differ.
    Box changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) const {
        const int w = mGraphics.getSurfaceWidth();
        const int h = mGraphics.getSurfaceHeight();
        Box box{w, h, 0, 0};
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const size_t at = size_t(y) * size_t(w) + size_t(x);
                if (distance(a[at], b[at]) > 48) {
                    box.l = std::min(box.l, x);
                    box.t = std::min(box.t, y);
                    box.r = std::max(box.r, x + 1);
                    box.b = std::max(box.b, y + 1);
                }
            }
        }
        return box.empty() ? Box{} : box;
    }

private:
    static int distance(uint32_t a, uint32_t b) {
        int d = 0;
        for (int shift : {8, 16, 24}) {
            d += std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
        }
        return d;
    }

    Tesk::LinuxGraphics& mGraphics;
    std::function<void()> mDraw;
    std::vector<uint32_t> mFull;
};

// A painted box wholly inside the viewport: it keeps a pixel from the viewport's edges, since an
// element cut by an edge paints up to the last row or column.
inline bool wellInside(const Box& box, const Box& viewport) {
    return !box.empty() && box.l > viewport.l && box.t > viewport.t && box.r < viewport.r &&
           box.b < viewport.b;
}

} // namespace screenink

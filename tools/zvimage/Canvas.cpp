#include "Canvas.h"

#include <algorithm>
#include <cmath>

Canvas::Canvas(int width, int height)
    : mWidth(width), mHeight(height), mPixels(static_cast<size_t>(width) * height * 4, 0.0) {
}

void Canvas::blend(int x, int y, const Color& color, double coverage) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return;
    const double a = std::clamp(color.a * coverage, 0.0, 1.0);
    if (a <= 0.0)
        return;
    double* p = &mPixels[index(x, y)];
    p[0] = color.r * a + p[0] * (1.0 - a);
    p[1] = color.g * a + p[1] * (1.0 - a);
    p[2] = color.b * a + p[2] * (1.0 - a);
    p[3] = a + p[3] * (1.0 - a);
}

void Canvas::tint(int x, int y, double factor) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return;
    double* p = &mPixels[index(x, y)];
    for (int c = 0; c < 3; ++c)
        p[c] = std::clamp(p[c] * factor, 0.0, p[3]);
}

Color Canvas::colorAt(int x, int y) const {
    const double* p = &mPixels[index(x, y)];
    if (p[3] <= 0.0)
        return Color{0, 0, 0, 0};
    return Color{p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

std::vector<uint8_t> Canvas::toRgba() const {
    const size_t count = static_cast<size_t>(mWidth) * mHeight;
    std::vector<uint8_t> out(count * 4, 0);
    // Straight colour and 8-bit alpha; `known` marks pixels whose colour is meaningful.
    std::vector<double> rgb(count * 3, 0.0);
    std::vector<char> known(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const double* p = &mPixels[i * 4];
        const long alpha = std::lround(std::clamp(p[3], 0.0, 1.0) * 255.0);
        out[i * 4 + 3] = static_cast<uint8_t>(alpha);
        if (alpha > 0) {
            for (int c = 0; c < 3; ++c)
                rgb[i * 3 + c] = std::clamp(p[c] / p[3], 0.0, 1.0);
            known[i] = 1;
        }
    }
    // Bleed: each pass gives every unknown pixel the mean colour of its known 8 neighbours,
    // until every pixel is known (or nothing is visible at all). A pass reads only pixels known
    // before it, so its colours are worked out first and made known after; it visits only the
    // unknown pixels beside the last pass's, which keeps the whole bleed linear in the area (a
    // large picture with wide clear corners needs hundreds of passes).
    auto neighbours = [this](size_t i, auto visit) {
        const int x = static_cast<int>(i % mWidth), y = static_cast<int>(i / mWidth);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if ((dx != 0 || dy != 0) && nx >= 0 && ny >= 0 && nx < mWidth && ny < mHeight)
                    visit(static_cast<size_t>(ny) * mWidth + nx);
            }
        }
    };
    // Unknown pixels beside a known one, each listed once, in scan order.
    std::vector<char> listed(count, 0);
    std::vector<size_t> candidates;
    for (size_t i = 0; i < count; ++i) {
        if (known[i])
            continue;
        bool beside = false;
        neighbours(i, [&](size_t j) { beside = beside || known[j] != 0; });
        if (beside) {
            candidates.push_back(i);
            listed[i] = 1;
        }
    }
    std::vector<double> colours;
    while (!candidates.empty()) {
        colours.assign(candidates.size() * 3, 0.0);
        for (size_t k = 0; k < candidates.size(); ++k) {
            double sum[3] = {0, 0, 0};
            int n = 0;
            neighbours(candidates[k], [&](size_t j) {
                if (!known[j])
                    return;
                for (int c = 0; c < 3; ++c)
                    sum[c] += rgb[j * 3 + c];
                ++n;
            });
            for (int c = 0; c < 3; ++c)
                colours[k * 3 + c] = sum[c] / n;
        }
        for (size_t k = 0; k < candidates.size(); ++k) {
            for (int c = 0; c < 3; ++c)
                rgb[candidates[k] * 3 + c] = colours[k * 3 + c];
            known[candidates[k]] = 1;
        }
        std::vector<size_t> next;
        for (size_t i : candidates) {
            neighbours(i, [&](size_t j) {
                if (!known[j] && !listed[j]) {
                    listed[j] = 1;
                    next.push_back(j);
                }
            });
        }
        candidates.swap(next);
    }
    for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c)
            out[i * 4 + c] = static_cast<uint8_t>(std::lround(rgb[i * 3 + c] * 255.0));
    }
    return out;
}

/*
 * Builds a whole image break-up in the constructor, walking a grid over the image and adding one
 * fragment, plus an optional dust puff, per cell. The same walk runs twice: first through
 * countCells to size the particle store, then to fill it, so both passes must step identically.
 * Random draws set the motion, while shard shapes depend only on the cell number and image size.
 */
#include "game/effects/ShatterParticleEffect.h"

#include "engine/core/Image.h"
#include "engine/lib/Rect.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/Particle.h"
#include "game/effects/ParticleRandom.h"
#include "game/effects/ShatterParticle.h"
#include "game/effects/SimpleParticleEffect.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const float TWO_PI = 6.2831855f;

// At least 1 even for an empty image, which keeps the step divisions in walkCells away from zero.
int clampCount(int count, int pixels) {
    return std::max(1, std::min(count, std::max(pixels, 1)));
}

int imageWidth(Tesk::Image* image) {
    return image != nullptr ? std::max(image->getWidth(), 0) : 0;
}

int imageHeight(Tesk::Image* image) {
    return image != nullptr ? std::max(image->getHeight(), 0) : 0;
}

// Visits each cell of the walk (left, top, cell width, cell height, all floats).
template <class Visit> void walkCells(int width, int height, int columns, int rows, Visit visit) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float cw = w / static_cast<float>(clampCount(columns, width));
    const float ch = h / static_cast<float>(clampCount(rows, height));
    // Steps are summed in floats: 100 pixels in 4 columns gives 0, 25, 50, 75 and stops, but an
    // inexact step can end just short of the edge and add a sliver. A zero size makes no visits.
    for (float y = 0.0f; y < h; y += ch) {
        for (float x = 0.0f; x < w; x += cw) {
            visit(x, y, cw, ch);
        }
    }
}

} // namespace

int ShatterParticleEffect::countCells(int width, int height, int columns, int rows) {
    int cells = 0;
    walkCells(width, height, columns, rows, [&cells](float, float, float, float) { ++cells; });
    return cells;
}

ShatterParticleEffect::ShatterParticleEffect(const std::string& id, Tesk::Image* image,
                                             const TeskLib::Vector2& position, int columns,
                                             int rows, float depth, float rotation, float scaleX,
                                             float scaleY)
    : BaseParticleEffect(id, 2 * countCells(imageWidth(image), imageHeight(image), columns, rows),
                         depth) {
    const int width = imageWidth(image);
    const int height = imageHeight(image);
    if (width == 0 || height == 0) {
        return;
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float w2 = static_cast<float>(width / 2);
    const float h2 = static_cast<float>(height / 2);

    // Created only for its particle template and never added to anything. It must stay alive until
    // the walk ends, because dustTemplate was obtained from it.
    std::unique_ptr<SimpleParticleEffect> dust;
    const ParticleTemplate* dustTemplate = nullptr;
    if (EffectsFactory::exists()) {
        Effect* made = EffectsFactory::instance()->createEffect("", "geomExplosionDust", 0.0f);
        dust.reset(dynamic_cast<SimpleParticleEffect*>(made));
        // A failed cast leaves the pointer empty, so the effect of another kind has to be deleted
        // by hand.
        if (!dust) {
            delete made;
        } else {
            dustTemplate = dust->getParticleTemplate(0);
        }
    }

    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    uint32_t cellNumber = 0;
    walkCells(width, height, columns, rows, [&](float x, float y, float cw, float ch) {
        TeskLib::Rect cell;
        cell.left = x;
        cell.top = y;
        cell.right = std::min(x + cw, w);
        cell.bottom = std::min(y + ch, h);
        // Velocity runs from -8 to 8 across and from -3 to 24 vertically. The order of these draws
        // decides which value each fragment gets in a seeded run.
        const float vx = 16.0f * ParticleRandom::unit() - 8.0f;
        const float vy = 27.0f * ParticleRandom::unit() - 3.0f;
        const float rotationSpeed = 1.0f + 3.0f * ParticleRandom::unit();
        const float scale = 1.0f + 2.0f * ParticleRandom::unit();
        ShatterParticle* fragment = new ShatterParticle(
            image, cell, TeskLib::Vector2(vx, vy), TeskLib::Vector2(0.0f, -0.25f), false, 0.99f,
            4.0f, 0.0f, rotationSpeed, rotation, scale, scaleX, scaleY);
        // The multiplier is odd, so different cell numbers give different shapes within one image.
        fragment->cutShard(cellNumber++ * 2654435761U ^ static_cast<uint32_t>(width * 31 + height));
        // Offset from the image centre to the cell's top-left corner, stretched first and rotated
        // second. Unrotated and unscaled, the first cell of a 64 by 64 image lands at position +
        // (-32, -32).
        const float lx = (x - w2) * scaleX;
        const float ly = (y - h2) * scaleY;
        const TeskLib::Vector2 place(lx * c - ly * s + position.x, lx * s + ly * c + position.y);
        fragment->moveTo(place);
        addParticle(fragment);
        // Drawn even without a dust template, so this step consumes one value either way.
        const float r = ParticleRandom::unit();
        if (dustTemplate != nullptr) {
            Particle* puff = new Particle(*dustTemplate, TWO_PI * r);
            puff->moveTo(place);
            addParticle(puff);
        }
    });
}

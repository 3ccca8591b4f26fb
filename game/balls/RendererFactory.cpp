#include "game/balls/RendererFactory.h"

#include "engine/lib/TeskAssert.h"

namespace {
RendererFactory* gInstance = nullptr;
}

void RendererFactory::create() {
    TESK_ASSERT(gInstance == nullptr);
    if (gInstance == nullptr) {
        gInstance = new RendererFactory();
    }
}

void RendererFactory::destroy() {
    delete gInstance;
    gInstance = nullptr;
}

RendererFactory* RendererFactory::instance() {
    TESK_ASSERT(gInstance != nullptr);
    return gInstance;
}

bool RendererFactory::exists() {
    return gInstance != nullptr;
}

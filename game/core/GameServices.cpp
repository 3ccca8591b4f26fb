/*
 * Keeps the pointer to the installed services. A new object is accepted only while none is
 * installed, so a replacement needs setInstance(nullptr) first.
 */
#include "game/core/GameServices.h"

#include "engine/lib/TeskAssert.h"

namespace {
GameServices* gInstance = nullptr;
}

GameServices* GameServices::instance() {
    TESK_ASSERT(gInstance != nullptr);
    return gInstance;
}

bool GameServices::exists() {
    return gInstance != nullptr;
}

void GameServices::setInstance(GameServices* services) {
    TESK_ASSERT(services == nullptr || gInstance == nullptr);
    gInstance = services;
}

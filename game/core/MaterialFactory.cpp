#include "game/core/MaterialFactory.h"

#include "engine/lib/TeskAssert.h"
#include "physics/Material.h"

namespace {
MaterialFactory* gInstance = nullptr;
}

void MaterialFactory::create() {
    TESK_ASSERT(gInstance == nullptr);
    if (gInstance == nullptr) {
        gInstance = new MaterialFactory();
    }
}

void MaterialFactory::destroy() {
    delete gInstance;
    gInstance = nullptr;
}

MaterialFactory* MaterialFactory::instance() {
    TESK_ASSERT(gInstance != nullptr);
    return gInstance;
}

bool MaterialFactory::exists() {
    return gInstance != nullptr;
}

MaterialFactory::~MaterialFactory() = default;

void MaterialFactory::addMaterial(const std::string& id, PhysTesk::Material* material) {
    TESK_ASSERT(material != nullptr);
    mOwned.emplace_back(material);
    mMaterials[id] = material;
}

PhysTesk::Material* MaterialFactory::getMaterial(const std::string& id) {
    // operator[] remembers an unknown id as having none.
    return mMaterials[id];
}

// The materials table (properties/materials.xml): the input is the table's text, read by the
// table reader; an input that starts with 'F' goes through the encrypted file instead (the rest
// as encryptedFileFromInput makes it, read by MaterialFactory::create). Every material the table
// then holds is used as the game uses it: a box and a ball of that material fall onto ground
// of each material in a small world (sticking included), which must keep every position finite.
#include "FuzzSupport.h"

#include "engine/lib/Vector2.h"
#include "game/core/MaterialFactory.h"
#include "physics/Body.h"
#include "physics/ForceField.h"
#include "physics/LinearForceField.h"
#include "physics/Material.h"
#include "physics/World.h"
#include "support/FakeEnvironment.h"

#include <cmath>
#include <ode/ode.h>
#include <string>
#include <vector>

namespace {

// Enough to meet every pairing the fuzzer makes interesting; keeps one input quick.
const size_t MAX_MATERIALS_USED = 4;

void initOdeOnce() {
    static bool done = false;
    if (!done) {
        dInitODE2(0);
        done = true;
    }
}

PhysTesk::Body* body(const char* name, PhysTesk::Material* material, bool isStatic, float x,
                     float y, bool circle) {
    auto* b = new PhysTesk::Body(name, 1);
    b->setIsStatic(isStatic);
    if (circle) {
        b->addCircleGeom(15, 20, 0, 0, 0);
    } else {
        b->addRectangleGeom(isStatic ? 400 : 30, 30, 30, isStatic ? 1 : 20, 0, 0, 0);
    }
    b->setCategoryBits(isStatic ? 32 : 128);
    b->setCollideBits(isStatic ? 155 : 187);
    b->setMaterial(material);
    b->setPosition(x, y);
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    initOdeOnce();
    FakeEnvironment env;
    env.setEncryptionKey(buildKey());
    clearScratch();
    if (size > 0 && data[0] == 'F') {
        const std::string bytes = encryptedFileFromInput(data + 1, size - 1);
        writeScratchFile("materials.xml.bin", bytes.data(), bytes.size());
        MaterialFactory::create(scratchFolder() + "/materials.xml");
    } else {
        MaterialFactory::create();
        MaterialFactory::instance()->readTable(reinterpret_cast<const char*>(data), size,
                                               "fuzz input");
    }
    MaterialFactory* table = MaterialFactory::instance();
    std::vector<std::string> ids = table->getMaterialIds();
    if (ids.size() > MAX_MATERIALS_USED) {
        ids.resize(MAX_MATERIALS_USED);
    }
    for (const std::string& id : ids) {
        PhysTesk::Material* material = table->getMaterial(id);
        FUZZ_CHECK(material != nullptr);
        FUZZ_CHECK(std::isfinite(material->getFriction()) && material->getFriction() >= 0);
        FUZZ_CHECK(std::isfinite(material->getBounce()) && material->getBounce() >= 0);
        FUZZ_CHECK(std::isfinite(material->getMinBounceVelocity()));
        FUZZ_CHECK(std::isfinite(material->getStickiness()));
    }
    for (const std::string& groundId : ids) {
        PhysTesk::World world;
        world.addForceField(new PhysTesk::LinearForceField(PhysTesk::ForceField::GRAVITY,
                                                           TeskLib::Vector2(0, -10), nullptr, 0, 0),
                            "gravity");
        world.add(body("ground", table->getMaterial(groundId), true, 0, 0, false));
        std::vector<PhysTesk::Body*> falling;
        float x = -150;
        for (const std::string& id : ids) {
            falling.push_back(body("ball", table->getMaterial(id), false, x, 60, true));
            falling.push_back(body("box", table->getMaterial(id), false, x + 30, 100, false));
            x += 70;
        }
        for (PhysTesk::Body* b : falling) {
            world.add(b);
        }
        for (int tick = 0; tick < 40; ++tick) {
            world.tick(true, 1.0f);
        }
        for (PhysTesk::Body* b : falling) {
            FUZZ_CHECK(std::isfinite(b->getPosition().x) && std::isfinite(b->getPosition().y));
        }
    }
    // An id the table lacks stays without a material.
    FUZZ_CHECK(table->getMaterial("\x01missing") == nullptr);
    MaterialFactory::destroy();
    return 0;
}

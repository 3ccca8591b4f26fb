#pragma once
// MaterialFactory: the process-wide table of surface materials by id. Bodies point at its
// materials without owning them, so the table outlives every body; it exists from the game's
// system start-up (create) to its shutdown (destroy).
//
// Rules of use:
// - create once, destroy once; instance() before create or after destroy is a programming error.
// - Materials are added through addMaterial (the table owns them). A later material under an id
//   already held takes its place for new look-ups; the one it replaces stays alive until the
//   table is destroyed, since bodies may still use it.
// - getMaterial of an id the table lacks gives null and enters the id with no material, so
//   later look-ups of it give null too (until a material is added under it).
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PhysTesk {
class Material;
}

class MaterialFactory {
public:
    static void create();
    static void destroy();
    static MaterialFactory* instance();
    static bool exists();

    virtual ~MaterialFactory();

    // Takes ownership.
    void addMaterial(const std::string& id, PhysTesk::Material* material);
    PhysTesk::Material* getMaterial(const std::string& id);
    // Ids held, those remembered as having no material included.
    int getEntryCount() const { return static_cast<int>(mMaterials.size()); }

private:
    MaterialFactory() = default;

    std::map<std::string, PhysTesk::Material*> mMaterials;
    std::vector<std::unique_ptr<PhysTesk::Material>> mOwned;
};

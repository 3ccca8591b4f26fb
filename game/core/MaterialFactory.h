#pragma once
// MaterialFactory: the process-wide table of surface materials by id, read once from the
// encrypted materials file. Bodies point at its materials without owning them, so the table
// outlives every body; it exists from the game's system start-up (create) to its shutdown
// (destroy).
//
// Rules of use:
// - create(path) (or create(), for an empty table) once, destroy once; instance() is null
//   before that and after destroy.
// - The materials file: the path given to create with ".bin" appended, decrypted with the data
//   key. Its root element's name is free; every child element, whatever its name, is one
//   material: `id` (required, not empty), `friction`, `bounce`, `bounceminvel`, `stickiness`
//   (numbers read as decimal text, the rest of the text ignored, no number reads as 0,
//   absent is 0). Stickiness above 0 makes the bodies that use the material sticky.
// - The file is outside input. A file that cannot be read or parsed, or has no root, is an
//   ERROR line and leaves the table as it was (empty at start-up); an element without id, or
//   with a number that is not finite or is negative, is refused with a WARNING line naming it,
//   and the rest still loads.
// - A later material under an id already held takes its place for new look-ups; the one it
//   replaces stays alive until the table is destroyed, since bodies may still use it.
// - getMaterial of an id the table lacks gives null and enters the id with no material, so
//   later look-ups of it give null too (until a material is added under it).
#include "engine/lib/Singleton.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PhysTesk {
class Material;
}

class MaterialFactory
    : public TeskLib::Singleton<MaterialFactory, TeskLib::SingletonAccess::kNoneOutsideLife> {
public:
    virtual ~MaterialFactory();

    // Reads the encrypted file `path` + ".bin" into the table; false with an ERROR line when it
    // cannot be read or parsed.
    bool load(const std::string& path);
    // Reads the materials of a materials file given as XML text (`length` bytes, need not be
    // zero-terminated) into the table; `source` names it in log lines. False with an ERROR
    // line when the text does not parse or has no root element.
    bool readTable(const char* text, size_t length, const std::string& source);

    // Takes ownership.
    void addMaterial(const std::string& id, PhysTesk::Material* material);
    PhysTesk::Material* getMaterial(const std::string& id);
    // Ids held, those remembered as having no material included.
    int getEntryCount() const { return static_cast<int>(mMaterials.size()); }
    // The ids that have a material, in byte-wise order.
    std::vector<std::string> getMaterialIds() const;

private:
    friend class TeskLib::Singleton<MaterialFactory, TeskLib::SingletonAccess::kNoneOutsideLife>;
    MaterialFactory();
    // Reads the materials file at `path` (".bin" appended) into the new table.
    explicit MaterialFactory(const std::string& path);
    MaterialFactory(const MaterialFactory&) = delete;
    MaterialFactory& operator=(const MaterialFactory&) = delete;

    std::map<std::string, PhysTesk::Material*> mMaterials;
    std::vector<std::unique_ptr<PhysTesk::Material>> mOwned;
};

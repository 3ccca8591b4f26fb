/*
 * Loads a table of physics materials from an XML file and hands them out by id. load reads the
 * file with the environment's key, readTable parses it and builds a material from each valid
 * element, and addMaterial registers it. A bad element costs only itself, while an unreadable or
 * unparsable file fails the whole load. Callers of getMaterial borrow the pointer, since the
 * factory keeps the materials.
 */
#include "game/core/MaterialFactory.h"

#include "engine/core/Crypto.h"
#include "engine/core/Environment.h"
#include "engine/core/XmlText.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"
#include "physics/Material.h"

#include <cmath>
#include <cstdlib>
#include <tinyxml.h>

namespace {

// A number attribute: absent is 0; otherwise the decimal number at the start of the text
// (leading white space skipped, the rest ignored, no number is 0). False for a value that is
// not finite or is negative: no surface is meant to have it, and ODE would spread it.
bool readNumber(const TiXmlElement* element, const char* name, float* value) {
    const char* text = element->Attribute(name);
    if (text == nullptr) {
        *value = 0.0f;
        return true;
    }
    const double d = std::strtod(text, nullptr);
    // The upper bound keeps the cast to float in range, as a float ends near 3.4e38: "1e39" is
    // finite as a double but is refused here.
    if (!std::isfinite(d) || d < 0.0 || d > 3.0e38) {
        return false;
    }
    *value = static_cast<float>(d);
    return true;
}

} // namespace

MaterialFactory::MaterialFactory() = default;

// A failed load is not reported here and leaves the table empty; a caller that needs the result
// uses the default constructor and then load.
MaterialFactory::MaterialFactory(const std::string& path) {
    load(path);
}

MaterialFactory::~MaterialFactory() = default;

bool MaterialFactory::load(const std::string& path) {
    const std::string file = path + ".bin";
    // The key comes from the environment, so without one the load fails before the file is
    // touched, and no line is logged.
    if (!Tesk::Environment::exists()) {
        return false;
    }
    char* data = nullptr;
    size_t size = 0;
    if (!Tesk::readFile(Tesk::Environment::instance()->getEncryptionKey(), file.c_str(), &data,
                        &size)) {
        TeskLib::logLine("ERROR: MaterialFactory: cannot read the materials file %s\n",
                         file.c_str());
        return false;
    }
    const bool ok = readTable(data, size, file);
    // The buffer is ours to free on success and on failure of the parse; the table keeps no
    // pointer into it, since ids are stored as strings.
    delete[] data;
    return ok;
}

bool MaterialFactory::readTable(const char* text, size_t length, const std::string& source) {
    TiXmlDocument document;
    Tesk::XmlRefusal refusal = Tesk::XmlRefusal::None;
    Tesk::parseXmlText(document, text, length, TIXML_ENCODING_UTF8, Tesk::XML_DATA_LIMITS,
                       &refusal);
    const TiXmlElement* root = document.RootElement();
    if (document.Error() || root == nullptr) {
        TeskLib::logLine(
            "ERROR: MaterialFactory: the materials file %s does not parse: %s\n", source.c_str(),
            document.Error() ? Tesk::xmlErrorText(document, refusal) : "no root element");
        return false;
    }
    // Counts the skipped elements too, so the number in the warning is the element's place in the
    // file, starting at 0.
    int index = 0;
    for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement(), ++index) {
        const char* id = element->Attribute("id");
        if (id == nullptr || *id == '\0') {
            TeskLib::logLine("WARNING: MaterialFactory: material %d in %s has no id; left out\n",
                             index, source.c_str());
            continue;
        }
        float friction = 0.0f;
        float bounce = 0.0f;
        float bounceMinVel = 0.0f;
        float stickiness = 0.0f;
        // The chain stops at the first bad attribute, so the warning names just that one. The
        // material is made only after all four pass, which leaves nothing to free on a skip.
        const char* bad = nullptr;
        if (!readNumber(element, "friction", &friction)) {
            bad = "friction";
        } else if (!readNumber(element, "bounce", &bounce)) {
            bad = "bounce";
        } else if (!readNumber(element, "bounceminvel", &bounceMinVel)) {
            bad = "bounceminvel";
        } else if (!readNumber(element, "stickiness", &stickiness)) {
            bad = "stickiness";
        }
        if (bad != nullptr) {
            TeskLib::logLine(
                "WARNING: MaterialFactory: material '%s' in %s: %s is not a finite number "
                "of 0 or more; left out\n",
                id, source.c_str(), bad);
            continue;
        }
        addMaterial(id, new PhysTesk::Material(friction, bounce, bounceMinVel, stickiness));
    }
    return true;
}

void MaterialFactory::addMaterial(const std::string& id, PhysTesk::Material* material) {
    TESK_ASSERT(material != nullptr);
    // The list takes every material, the map only the latest for an id. After a duplicate id,
    // lookups give the new material while the earlier one stays in the list.
    mOwned.emplace_back(material);
    mMaterials[id] = material;
}

std::vector<std::string> MaterialFactory::getMaterialIds() const {
    std::vector<std::string> ids;
    for (const auto& entry : mMaterials) {
        // A lookup of an unknown id leaves a null entry in the map, which must not be listed as a
        // material.
        if (entry.second != nullptr) {
            ids.push_back(entry.first);
        }
    }
    return ids;
}

PhysTesk::Material* MaterialFactory::getMaterial(const std::string& id) {
    // operator[] remembers an unknown id as having none.
    return mMaterials[id];
}

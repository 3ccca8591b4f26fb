/*
 * Turns the XML text of the effects table into templates held by name, and makes effects from them
 * on request. Loading runs from the file through readTable, which picks a reader by element name;
 * the reader checks the attributes, fills a template held by a unique_ptr and releases it to store
 * once it is complete. The first problem found travels back up as a string and is logged by the
 * effect reader, so one bad particle or offset drops its whole entry. Lookups afterwards read the
 * table without changing it.
 */
#include "game/effects/EffectsFactory.h"

#include "engine/core/Crypto.h"
#include "engine/core/Environment.h"
#include "engine/core/SplitString.h"
#include "engine/core/XmlText.h"
#include "engine/lib/LogLine.h"
#include "game/effects/AmbientParticleEffectTemplate.h"
#include "game/effects/ParticleTemplate.h"
#include "game/effects/SimpleParticleEffect.h"
#include "game/effects/SimpleParticleEffectTemplate.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tinyxml.h>
#include <vector>

namespace {

const char* const DELIMITERS = ", ";

std::vector<std::string> split(const char* text) {
    std::vector<std::string> pieces;
    Tesk::splitString(text, DELIMITERS, pieces);
    return pieces;
}

// A decimal float from the start of the text; text that does not begin with a number reads
// as 0. False for a value that is not finite (nan, inf, overflow).
bool number(const std::string& text, float* value) {
    // A null end pointer means trailing text is not checked: "12px" reads as 12.
    const double d = std::strtod(text.c_str(), nullptr);
    // The bound lies a little under the largest float, so the cast below cannot overflow. A double
    // such as 1e39 is finite and would pass the first test alone.
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38) {
        return false;
    }
    *value = static_cast<float>(d);
    return true;
}

// An optional float attribute; false (with the problem named) when present but not a number.
bool floatAttribute(const TiXmlElement* element, const char* name, float fallback, float* value,
                    std::string* problem) {
    const char* text = element->Attribute(name);
    if (text == nullptr) {
        *value = fallback;
        return true;
    }
    // Pieces after the first are ignored. Text that yields no piece at all is malformed, not
    // absent, so it does not get the fallback.
    std::vector<std::string> pieces = split(text);
    if (pieces.empty() || !number(pieces[0], value)) {
        *problem = std::string("malformed ") + name;
        return false;
    }
    return true;
}

// A range: minimum first, maximum second (not reordered); one number is both; numbers after
// the second are ignored. `pairOnly` asks for two numbers. Absent: the fallback when given,
// else a problem.
bool rangeAttribute(const TiXmlElement* element, const char* name, const float* fallback,
                    bool pairOnly, float* minimum, float* maximum, std::string* problem) {
    const char* text = element->Attribute(name);
    if (text == nullptr) {
        // A null fallback marks the attribute as required; otherwise the one fallback value fills
        // both ends of the range.
        if (fallback == nullptr) {
            *problem = std::string("missing ") + name;
            return false;
        }
        *minimum = *maximum = *fallback;
        return true;
    }
    std::vector<std::string> pieces = split(text);
    // The tests run left to right, so pieces[0] is read after the empty check and pieces[1] after
    // the size check. On failure the minimum may already be written, so callers must drop both
    // outputs when this returns false. Pieces 9 and 5 give minimum 9 and maximum 5.
    if (pieces.empty() || (pairOnly && pieces.size() < 2) || !number(pieces[0], minimum) ||
        (pieces.size() >= 2 && !number(pieces[1], maximum))) {
        *problem = std::string("malformed ") + name;
        return false;
    }
    // With one piece the maximum has not been written yet; it takes the minimum here, so "5" gives
    // 5 and 5.
    if (pieces.size() < 2) {
        *maximum = *minimum;
    }
    return true;
}

bool boolAttribute(const TiXmlElement* element, const char* name) {
    const char* text = element->Attribute(name);
    // The match is exact: "TRUE", "1" and an absent attribute all read as false, and no problem is
    // reported.
    return text != nullptr && std::string(text) == "true";
}

} // namespace

EffectsFactory::EffectsFactory(const std::string& path) {
    load(path);
}

// The table owns its templates, so pointers from getTemplate die with the factory.
EffectsFactory::~EffectsFactory() {
    for (auto& entry : mTable) {
        delete entry.second;
    }
}

// A failed read or parse leaves the constructor to finish normally with an empty table. Lookups
// then find nothing, and createEffect falls back to its empty effect.
void EffectsFactory::load(const std::string& path) {
    const std::string file = path + ".bin";
    char* data = nullptr;
    size_t size = 0;
    if (!Tesk::readFile(Tesk::Environment::instance()->getEncryptionKey(), file.c_str(), &data,
                        &size)) {
        TeskLib::logLine("ERROR: EffectsFactory: cannot read the effects table %s\n", file.c_str());
        return;
    }
    readTable(data, file);
    // readTable copies what it keeps out of the text, so the buffer can go as soon as it returns.
    delete[] data;
}

// Entries are added to whatever the table already holds, so a second call extends it or replaces
// names. A true result means that the text parsed; entries may still have been refused, each with
// its own warning.
bool EffectsFactory::readTable(const char* text, const std::string& source) {
    TiXmlDocument document;
    Tesk::XmlRefusal refusal = Tesk::XmlRefusal::None;
    Tesk::parseXmlText(document, text, std::strlen(text), TIXML_ENCODING_UTF8,
                       Tesk::XML_DATA_LIMITS, &refusal);
    const TiXmlElement* root = document.RootElement();
    // This comes before the first store, so text that does not parse leaves the table as it was. A
    // document without an error can still lack a root element, hence the second test and its own
    // message.
    if (document.Error() || root == nullptr) {
        TeskLib::logLine(
            "ERROR: EffectsFactory: the effects table %s does not parse: %s\n", source.c_str(),
            document.Error() ? Tesk::xmlErrorText(document, refusal) : "no root element");
        return false;
    }
    for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        const std::string kind = element->Value();
        EffectTemplate* entry = nullptr;
        if (kind == "particleeffect") {
            entry = readParticleEffect(element);
        } else if (kind == "ambientparticleeffect") {
            entry = readAmbientParticleEffect(element);
        } else {
            // Elements of another kind are passed over without a log line.
            continue;
        }
        // Null means that the reader has refused the entry and logged why, so the loop goes on to
        // the next one.
        if (entry != nullptr) {
            store(entry);
        }
    }
    return true;
}

// Takes ownership of the entry. Any template pointer a caller got earlier for the same name is
// invalid after this, because the old template is deleted.
void EffectsFactory::store(EffectTemplate* entry) {
    // operator[] creates a null slot for a new name, and deleting null does nothing, so new and
    // repeated names take the same path. The reference lets the last line write straight into the
    // map.
    EffectTemplate*& slot = mTable[entry->getName()];
    delete slot;
    slot = entry;
}

namespace {
// The checks both effect kinds share before their own attributes: the name and the capacity.
bool readHeader(const TiXmlElement* element, std::string* name, int* maxParticles,
                std::string* problem) {
    const char* nameText = element->Attribute("name");
    // The name is read first so that a later refusal can show it in the warning; when it is
    // missing, the warning shows an empty name.
    if (nameText == nullptr) {
        *problem = "missing name";
        return false;
    }
    *name = nameText;
    const char* countText = element->Attribute("maxparticles");
    if (countText == nullptr) {
        *problem = "missing maxparticles";
        return false;
    }
    // strtol reports overflow through errno and does not clear it on success, so a stale ERANGE
    // would refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long count = std::strtol(countText, &end, 10);
    // end equal to the start means no digits were found. The range is tested on the long, before
    // the cast to int: 0 and 100001 are refused, 1 and 100000 pass. Text after the digits is
    // ignored, so "200x" gives 200.
    if (end == countText || errno == ERANGE || count <= 0 ||
        count > EffectsFactory::MAX_PARTICLES) {
        *problem = "maxparticles not between 1 and 100000";
        return false;
    }
    *maxParticles = static_cast<int>(count);
    return true;
}
} // namespace

EffectTemplate* EffectsFactory::readParticleEffect(const TiXmlElement* element) {
    std::string name;
    std::string problem;
    int maxParticles = 0;
    float rate = 0.0f;
    // The checks stop at the first failure, so problem holds that one reason for the warning at
    // the end.
    if (readHeader(element, &name, &maxParticles, &problem) &&
        floatAttribute(element, "rate", 0.0f, &rate, &problem)) {
        // The limit itself is accepted. An absent rate is 0.
        if (rate > MAX_RATE) {
            problem = "rate above 10000";
        } else {
            // Held by unique_ptr so that a refused particle also frees the half-filled template,
            // with the particles already added to it; release passes the finished one to the
            // caller.
            std::unique_ptr<SimpleParticleEffectTemplate> entry(
                new SimpleParticleEffectTemplate(name, maxParticles, rate));
            if (readParticles(element, entry.get(), &problem)) {
                return entry.release();
            }
        }
    }
    TeskLib::logLine("WARNING: EffectsFactory: particleeffect \"%.64s\" refused: %s\n",
                     name.c_str(), problem.c_str());
    return nullptr;
}

// Works like readParticleEffect, but takes a margin, 50 when absent, in place of the emission
// rate.
EffectTemplate* EffectsFactory::readAmbientParticleEffect(const TiXmlElement* element) {
    std::string name;
    std::string problem;
    int maxParticles = 0;
    float margin = 0.0f;
    if (readHeader(element, &name, &maxParticles, &problem) &&
        floatAttribute(element, "margin", 50.0f, &margin, &problem)) {
        std::unique_ptr<AmbientParticleEffectTemplate> entry(
            new AmbientParticleEffectTemplate(name, maxParticles, margin));
        if (readParticles(element, entry.get(), &problem)) {
            return entry.release();
        }
    }
    TeskLib::logLine("WARNING: EffectsFactory: ambientparticleeffect \"%.64s\" refused: %s\n",
                     name.c_str(), problem.c_str());
    return nullptr;
}

// Reads the particle children in document order and stops at the first bad one. On false the entry
// may hold some particles already; the callers then delete it whole.
bool EffectsFactory::readParticles(const TiXmlElement* element,
                                   AbstractParticleEffectTemplate* entry, std::string* problem) {
    for (const TiXmlElement* child = element->FirstChildElement("particle"); child != nullptr;
         child = child->NextSiblingElement("particle")) {
        ParticleTemplate* particle = readParticle(child, problem);
        if (particle == nullptr) {
            return false;
        }
        // The raw pointer is handed over here and not deleted by this method afterwards.
        entry->addParticleTemplate(particle);
    }
    // An entry needs at least one particle; child elements with other names do not count.
    if (entry->getParticleTemplates().empty()) {
        *problem = "no particle";
        return false;
    }
    return true;
}

// Returns a new particle template for the caller to take over, or null with the problem set.
// Nothing is logged here, since the effect reader writes the warning with the entry's name.
ParticleTemplate* EffectsFactory::readParticle(const TiXmlElement* element, std::string* problem) {
    const char* imageText = element->Attribute("image");
    const std::vector<std::string> images =
        imageText != nullptr ? split(imageText) : std::vector<std::string>();
    if (images.empty()) {
        *problem = "a particle without images";
        return nullptr;
    }
    const float zero = 0.0f;
    const float one = 1.0f;
    // An absent lifespan gives -1 for both ends.
    const float noLimit = -1.0f;
    // These start without values. Each is written by its reader below when that succeeds, and a
    // failure returns before any is used, so a new attribute must join the same chain.
    float speedMin, speedMax, rotSpeedMin, rotSpeedMax, rotationMin, rotationMax;
    float scaleMin, scaleMax, lifespanMin, lifespanMax;
    float moveDir, moveDirVar, dampening, finalScale;
    float accelerationX = 0.0f;
    float accelerationY = 0.0f;
    // The chain stops at the first failure, which keeps problem naming that attribute.
    // Acceleration is optional but must be a pair, so its presence is tested first: absent leaves
    // both parts 0, while a single number is malformed. Its null fallback is therefore never
    // reached as "missing".
    if (!rangeAttribute(element, "speed", &zero, false, &speedMin, &speedMax, problem) ||
        !floatAttribute(element, "movedir", 0.0f, &moveDir, problem) ||
        !floatAttribute(element, "movedirvar", 0.0f, &moveDirVar, problem) ||
        !floatAttribute(element, "dampening", 1.0f, &dampening, problem) ||
        !rangeAttribute(element, "lifespan", &noLimit, false, &lifespanMin, &lifespanMax,
                        problem) ||
        !rangeAttribute(element, "rotation", &zero, false, &rotationMin, &rotationMax, problem) ||
        !rangeAttribute(element, "rotspeed", &zero, false, &rotSpeedMin, &rotSpeedMax, problem) ||
        !rangeAttribute(element, "scale", &one, false, &scaleMin, &scaleMax, problem) ||
        !floatAttribute(element, "finalscale", 1.0f, &finalScale, problem) ||
        (element->Attribute("acceleration") != nullptr &&
         !rangeAttribute(element, "acceleration", nullptr, true, &accelerationX, &accelerationY,
                         problem))) {
        return nullptr;
    }
    // The arguments are mostly floats in a row, so a swapped pair would still compile; keep this
    // order matched to the constructor.
    std::unique_ptr<ParticleTemplate> particle(new ParticleTemplate(
        images, boolAttribute(element, "directed"), boolAttribute(element, "additive"),
        boolAttribute(element, "fade"), moveDir, moveDirVar, speedMin, speedMax, rotSpeedMin,
        rotSpeedMax, rotationMin, rotationMax, scaleMin, scaleMax, finalScale, dampening,
        accelerationX, accelerationY, lifespanMin, lifespanMax));
    for (const TiXmlElement* child = element->FirstChildElement("axialsinoffset"); child != nullptr;
         child = child->NextSiblingElement("axialsinoffset")) {
        if (!readAxialSinOffset(child, particle.get(), problem)) {
            // The unique_ptr frees the particle, so one bad offset refuses the particle and,
            // through readParticles, the whole entry.
            return nullptr;
        }
    }
    return particle.release();
}

bool EffectsFactory::readAxialSinOffset(const TiXmlElement* element, ParticleTemplate* particle,
                                        std::string* problem) {
    const char* axis = element->Attribute("axis");
    if (axis == nullptr) {
        *problem = "an axialsinoffset without axis";
        return false;
    }
    float amplitudeMin, amplitudeMax, frequencyMin, frequencyMax, phaseMin, phaseMax;
    // The null fallbacks and the pair flag make all three ranges required with two numbers each. A
    // steady value is written twice, as "4, 4".
    if (!rangeAttribute(element, "amp", nullptr, true, &amplitudeMin, &amplitudeMax, problem) ||
        !rangeAttribute(element, "freq", nullptr, true, &frequencyMin, &frequencyMax, problem) ||
        !rangeAttribute(element, "phaseshift", nullptr, true, &phaseMin, &phaseMax, problem)) {
        return false;
    }
    // Exactly "y" gives true; any other axis text gives false and is not refused.
    particle->addAxialSinOffset(std::string(axis) == "y", amplitudeMin, amplitudeMax, frequencyMin,
                                frequencyMax, phaseMin, phaseMax);
    return true;
}

Effect* EffectsFactory::createEffect(const std::string& id, const std::string& name,
                                     float depth) const {
    const EffectTemplate* entry = getTemplate(name);
    if (entry == nullptr) {
        TeskLib::logLine(
            "WARNING: EffectsFactory::createEffect: no effect named \"%.64s\"; an empty one is "
            "used\n",
            name.c_str());
        // Capacity 0 gives the caller a real object to own, so it need not test for null.
        return new SimpleParticleEffect(id, 0, depth);
    }
    return entry->createEffect(id, depth);
}

std::vector<std::string> EffectsFactory::getTemplateNames() const {
    std::vector<std::string> names;
    for (const auto& entry : mTable) {
        names.push_back(entry.first);
    }
    return names;
}

// The kind is known once the effect exists, so one is made first and then tested.
SimpleParticleEffect* EffectsFactory::createEmitter(const std::string& id, const std::string& name,
                                                    float depth) const {
    const EffectTemplate* entry = getTemplate(name);
    if (entry == nullptr) {
        return nullptr;
    }
    Effect* effect = entry->createEffect(id, depth);
    SimpleParticleEffect* emitter = dynamic_cast<SimpleParticleEffect*>(effect);
    if (emitter == nullptr) {
        // The caller gets null for another kind and never sees this effect, so it must be freed
        // here.
        delete effect;
    }
    return emitter;
}

bool EffectsFactory::hasTemplate(const std::string& name) const {
    return mTable.find(name) != mTable.end();
}

// The pointer stays owned by the table and is valid until its name is stored again or the factory
// is destroyed. This lookup does not insert, unlike operator[] in store.
const EffectTemplate* EffectsFactory::getTemplate(const std::string& name) const {
    auto it = mTable.find(name);
    return it == mTable.end() ? nullptr : it->second;
}

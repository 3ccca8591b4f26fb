#pragma once
// EffectsFactory: the process-wide table of effect templates by name, read once at start-up
// from the encrypted effects table (the path given to create, with ".bin" appended), and the
// maker of new effects by name.
//
// Rules of use:
// - create once at start-up, destroy at shutdown; instance() is null outside that.
// - createEffect hands the caller a new effect it owns (usually added to a scene at once).
//   A name the table lacks gives an empty SimpleParticleEffect that finishes at its first tick,
//   with a WARNING line: never null.
// - The table is outside input. A file that cannot be read or parsed is an ERROR line and
//   leaves the table empty; an entry that cannot be built (no name, no particle, a particle
//   without images, maxparticles missing, not above 0 or too large, a malformed number or
//   range) is refused with a WARNING line naming it, and the rest still loads. A later entry
//   of a name replaces the earlier one, whatever its kind.
// - Effects copy the templates they use: destroying the factory leaves live effects valid.
#include "engine/lib/Singleton.h"

#include <map>
#include <string>
#include <vector>

class Effect;
class EffectTemplate;
class ParticleTemplate;
class SimpleParticleEffect;
class TiXmlElement;

class EffectsFactory
    : public TeskLib::Singleton<EffectsFactory, TeskLib::SingletonAccess::kNoneOutsideLife> {
public:
    // The largest ring an entry may ask for.
    static const int MAX_PARTICLES = 100000;
    // The largest emission rate (particles per tick) an entry may ask for.
    static constexpr float MAX_RATE = 10000.0f;

    // create(path) once at start-up, reading the effects table `path` + ".bin"; destroy at
    // shutdown. instance() is null before create and after destroy.

    virtual ~EffectsFactory();

    Effect* createEffect(const std::string& id, const std::string& name, float depth) const;
    // A new emitting particle effect of the named template, or null (and no warning) when the
    // name is unknown or names another kind: for callers that keep the effect and later stop it
    // (an unknown name's empty effect finishes at once and its scene deletes it).
    SimpleParticleEffect* createEmitter(const std::string& id, const std::string& name,
                                        float depth) const;
    bool hasTemplate(const std::string& name) const;
    const EffectTemplate* getTemplate(const std::string& name) const;
    int getTemplateCount() const { return static_cast<int>(mTable.size()); }
    // The names in the table, in byte-wise order.
    std::vector<std::string> getTemplateNames() const;

    // Reads the entries of an effects table given as XML text (NUL-terminated) into the table;
    // `source` names it in log lines. False with an ERROR line when the text does not parse.
    bool readTable(const char* text, const std::string& source);

private:
    friend class TeskLib::Singleton<EffectsFactory, TeskLib::SingletonAccess::kNoneOutsideLife>;
    explicit EffectsFactory(const std::string& path);
    EffectsFactory(const EffectsFactory&) = delete;
    EffectsFactory& operator=(const EffectsFactory&) = delete;

    void load(const std::string& path);
    void store(EffectTemplate* entry);
    // The element readers; each gives null after logging why the element was refused.
    EffectTemplate* readParticleEffect(const TiXmlElement* element);
    EffectTemplate* readAmbientParticleEffect(const TiXmlElement* element);
    ParticleTemplate* readParticle(const TiXmlElement* element, std::string* problem);
    bool readAxialSinOffset(const TiXmlElement* element, ParticleTemplate* particle,
                            std::string* problem);
    // The attributes both effect kinds share, and their particles, into `entry`.
    bool readParticles(const TiXmlElement* element, class AbstractParticleEffectTemplate* entry,
                       std::string* problem);

    std::map<std::string, EffectTemplate*> mTable;
};

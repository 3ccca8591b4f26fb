#pragma once
// BallTemplate: a ball type, everything the game knows about a kind of ball before a ball of it
// exists. Its fields carry the names of the type file's attributes (res/balls/<Type>/balls.xml)
// and hold the file's defaults until the file sets them.
//
// Rules of use:
// - Built only by BallFactory, which owns every type until it is destroyed; everyone else gets
//   a const pointer and reads the fields directly. A type never changes after loading.
// - Balls keep a pointer to their type and must be gone before the factory is destroyed.
// - A loaded type is whole and consistent: its shape has a size above 0, a non-static type has
//   a mass above 0, every part has at least one image and ordered ranges, every contained or
//   spawned type loaded too, every curve has at least two values, every event at most
//   BallSoundEvents::MAX_SOUNDS_PER_EVENT sound ids.
#include "engine/lib/Vector2.h"
#include "game/balls/AttenuationFunc.h"
#include "game/balls/BallPartTemplate.h"
#include "game/balls/BallSoundEvents.h"
#include "game/balls/SinAnimTemplate.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tesk {
class Sound;
}

class BallTemplate {
public:
    // Ball states 0..13 (WALKING .. DYING); 999 is no state.
    static constexpr int NUM_STATES = 14;
    static constexpr int NO_STATE = 999;
    // Particle entry flags: 0..13 the ball states, then sleeping and on fire.
    static constexpr int NUM_PARTICLE_FLAGS = 16;
    static constexpr int PARTICLE_FLAG_SLEEPING = 14;
    static constexpr int PARTICLE_FLAG_ONFIRE = 15;

    enum ShapeType { SHAPE_CIRCLE = 0, SHAPE_RECTANGLE = 1 };
    enum StrandType { STRAND_SPRING = 0, STRAND_ROPE = 1, STRAND_RIGID = 2, STRAND_NONE = 3 };

    // The pop duration a type with contents has when its file gives none; a type without
    // contents never pops open and keeps 0.
    static constexpr float CONTAINER_POP_DURATION = 1.0f;

    // Every default of the type file; the four built-in size curves.
    BallTemplate();
    virtual ~BallTemplate();
    BallTemplate(const BallTemplate&) = delete;
    BallTemplate& operator=(const BallTemplate&) = delete;

    // The sum of containedCounts.
    int getContainedCount() const;
    bool isFlingable() const { return flingStrength > 0.0f; }
    float getFlingMaxLength() const { return flingMaxLength; }
    float getFlingStrength() const { return flingStrength; }
    const std::string& getDetachStrandImage() const { return detachStrandImage; }
    int getDetachStrandMaxLength() const { return detachStrandMaxLen; }
    // True when the type has a strand definition (its strand image id is not empty).
    bool hasStrand() const { return !strandImage.empty(); }
    // The sound ids of an event (empty when the type has none).
    const std::vector<std::string>& getSoundIds(int event) const;
    // The index-th sound of an event as loaded with the type (shared by all its balls); null
    // outside the table or where the resource was missing.
    Tesk::Sound* getSound(int event, int index) const;
    // The scale of a ball state; 1 for numbers outside 0..NUM_STATES-1.
    float getStateScale(int state) const;

    // Particle entries; `i` must be below getParticleCount() (asserted).
    int getParticleCount() const { return static_cast<int>(particleIds.size()); }
    std::string getParticleId(int i) const;
    bool isParticleSleeping(int i) const;
    bool isParticleOnFire(int i) const;
    // False for 999 and any number outside the states.
    bool particleAppliesToState(int i, int state) const;
    float getParticleDepthOffset(int i) const;
    // While reading: "sleeping" sets flag 14, "onfire" flag 15, a state name its state's flag.
    // False (nothing set) for a name without a flag.
    bool setParticleStateFlag(int i, const std::string& stateName);

    // The values below are the only definition of the root attributes' defaults: the reader
    // keeps a field as it is here when its attribute is absent (a few defaults follow another
    // attribute: sticky, antigrav, mass). The strand, marker, detach-strand and pop fields are
    // different: their values here stand for "no such element"; an element that is present
    // brings its own attribute defaults (BallFactory::parseStrand and the element readers), and
    // those differ on purpose (a strand without maxlen2 has 0, a type without a strand -1).
    std::string name;
    int shapeWidth = 0;
    int shapeHeight = 0;
    float shapeVariation = 0.0f;
    int mass = 0;
    int towermass = 0;
    int dragmass = 0;
    int strands = 0;
    float walkspeed = 0.0f;
    float climbspeed = 0.0f;
    float speedvariance = 0.0f;
    float antigrav = 0.0f;
    bool isantigravattached = false;
    bool isantigravunattached = false;
    float dampening = 0.0f;
    bool draggable = true;
    bool detachable = true;
    bool invulnerable = false;
    bool stickyattached = false;
    bool stickyunattached = false;
    bool grumpy = false;
    bool isStatic = false; // attribute "static"
    bool staticwhensleeping = false;
    uint32_t blinkcolor = 0;
    // The colour of the lids that close over the eyes (attribute "lidcolor", r,g,b).
    uint32_t lidcolor = 0xFF5A4638;
    TeskLib::Vector2 jump{0.2f, 1.8f}; // x and y
    bool collideattached = false;
    bool collidewithattached = false;
    bool stuckattachment = false;
    bool fallingattachment = false;
    int shapeType = SHAPE_CIRCLE;
    float walkforce = 200.0f;
    bool suckable = true;
    bool autobounds = true;
    bool autoboundsunattached = false;
    float burntime = 0.0f;
    float detonateforce = 0.0f;
    float detonateradius = 0.0f;
    bool autoattach = false;
    bool climber = true;
    std::string material;
    std::vector<int> containedCounts; // parallel to containedTypes, each above 0
    std::vector<std::string> containedTypes;
    std::string popsound;
    std::string popparticles;
    std::string explosionparticles;
    float popduration = 0.0f;
    float popdelay[2] = {0.0f, 0.0f}; // minimum <= maximum
    bool hideeyes = true;
    bool isbehindstrands = false;
    float wakedist = -3.4028235e38f;
    std::string spawn;
    float decay = -1.0f;
    float flingStrength = 0.0f;
    float flingMaxLength = 0.0f;
    bool autodisable = false;
    bool stacking = false;
    float maxdragforce = 3.4028235e38f;
    float dragdampeningfactor = 0.6f;
    bool alwayslookatmouse = false;
    bool hingedrag = false;
    float maxattachspeed = 10.0f;
    bool jumponwakeup = false;
    float thrust = 0.0f;
    bool distantsounds = true;
    std::string shadowImage;
    bool shadowAdditive = false;

    int strandType = STRAND_NONE;
    float strandSpringConstMax = 0.0f;
    float strandSpringConstMin = 0.0f;
    float strandDampFac = 0.0f;
    int strandMaxLen1 = -1;
    int strandMaxLen2 = -1;
    int strandMinLen = -1;
    int strandShrinkLen = 0;
    float strandMaxForce = -1.0f;
    float strandThickness = 0.0f;
    bool strandHasMaxLen1 = true;
    bool strandWalkable = false;
    std::string strandImage;
    std::string strandInactiveImage;
    float strandIgniteDelay = 0.0f;
    float strandBurnSpeed = 0.0f;
    std::string strandFireParticles;
    std::string strandBurntImage;

    std::string detachStrandImage;
    int detachStrandMaxLen = 0;
    std::string markerDragImage;
    std::string markerDetachImage;
    float markerRotSpeed = 2.2f;

    // Never null.
    std::unique_ptr<AttenuationFunc> attenuationDeselect;
    std::unique_ptr<AttenuationFunc> attenuationSelect;
    std::unique_ptr<AttenuationFunc> attenuationDrop;
    std::unique_ptr<AttenuationFunc> attenuationDrag;

    std::vector<std::unique_ptr<BallPartTemplate>> parts;
    std::vector<std::unique_ptr<SinAnimTemplate>> sinAnims;
    std::vector<std::string> splatImages;
    // Event number -> sound resource ids (at most MAX_SOUNDS_PER_EVENT each).
    std::map<int, std::vector<std::string>> sounds;
    // The sounds of `sounds`, looked up by the factory once the type's resources are loaded.
    using SoundTable = std::array<std::array<Tesk::Sound*, BallSoundEvents::MAX_SOUNDS_PER_EVENT>,
                                  BallSoundEvents::NUM_EVENTS>;
    SoundTable soundTable{};
    float stateScales[NUM_STATES];
    std::vector<std::string> particleIds;
    std::vector<std::array<bool, NUM_PARTICLE_FLAGS>> particleFlags;
    std::vector<float> particleDepthOffsets; // +0.0001 over the ball, -0.0001 under it
};

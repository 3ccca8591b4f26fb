#include "physics/World.h"

#include "engine/lib/LogLine.h"
#include "engine/lib/PerfTimer.h"
#include "engine/lib/TeskAssert.h"
#include "physics/Body.h"
#include "physics/CollisionManager.h"
#include "physics/ForceField.h"
#include "physics/Joint.h"
#include "physics/PlainKinds.h"
#include "physics/SimpleGeometryManager.h"
#include "physics/Spring.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace PhysTesk {

namespace {

// Made once: the profiler takes names by reference, and a text built per call would allocate
// for every body of every step.
const std::string& forceFieldSection() {
    static const std::string name("   World::tick (force fields)");
    return name;
}

// Kinds of bodies and fields, kept beside the tables so that the step needs no virtual call to
// find out what it may do directly.
const unsigned char BODY_OTHER = 0;
const unsigned char BODY_PLAIN = 1;
const unsigned char FIELD_OTHER = 0;
const unsigned char FIELD_LINEAR = 1;
const unsigned char FIELD_RADIAL = 2;
// A linear field without region: every position is inside.
const unsigned char FIELD_EVERYWHERE = 4;

// The single-precision build's default, which every constant of the game is tuned to.
const dReal GLOBAL_CFM = 1e-5;

template <class T> void eraseFirstValue(std::map<std::string, T*>& ids, T* value) {
    for (typename std::map<std::string, T*>::iterator it = ids.begin(); it != ids.end(); ++it) {
        if (it->second == value) {
            ids.erase(it);
            return;
        }
    }
}

// The entry of value under key, if it holds one. Bodies are registered only under their own
// names (by add, and copied or swallowed key by key), so this is exact for them where
// eraseFirstValue would walk the whole map for every body a large world removes.
template <class T>
void eraseEntry(std::map<std::string, T*>& ids, const std::string& key, T* value) {
    typename std::map<std::string, T*>::iterator it = ids.find(key);
    if (it != ids.end() && it->second == value) {
        ids.erase(it);
    }
}

template <class T> T* findById(const std::map<std::string, T*>& ids, const std::string& id) {
    typename std::map<std::string, T*>::const_iterator it = ids.find(id);
    return it != ids.end() ? it->second : nullptr;
}

// Adds every entry of from that to lacks; an id that to has already keeps its entry and is
// reported (kind names the id, object what it names).
template <class T>
void swallowEntries(const std::map<std::string, T*>& from, std::map<std::string, T*>& to,
                    const char* kind, const char* object) {
    for (typename std::map<std::string, T*>::const_iterator it = from.begin(); it != from.end();
         ++it) {
        if (!to.insert(*it).second) {
            TeskLib::logLine(
                "WARNING: World::swallowIds: %s id \"%s\" is taken; the merged %s keeps "
                "no id\n",
                kind, it->first.c_str(), object);
        }
    }
}

// Registers under each id of from the copy of its object, which must be in the map.
template <class T>
void copyEntries(const std::map<std::string, T*>& from, std::map<std::string, T*>& to,
                 const TeskLib::CloneMap& map) {
    to.clear();
    for (typename std::map<std::string, T*>::const_iterator it = from.begin(); it != from.end();
         ++it) {
        T* dupe = TeskLib::Cloneable::remapped<T>(map, it->second);
        if (dupe != nullptr) {
            to[it->first] = dupe;
        }
    }
}

} // namespace

void World::seedSolver(unsigned long seed) {
    dRandSetSeed(seed);
}

World::World()
    : mOdeWorld(nullptr), mForceFieldCount(0), mCollisionManager(nullptr),
      mGeometryManager(nullptr), mContactGroup(nullptr), mOdeBodiesStale(true), mFieldsSettle(true),
      mFieldsPassInertBodies(true), mStepProfiling(false), mSettleTurns(true),
      mMayHoldStuckBodies(false), mEnabledStatesMayChange(false), mEverywhereBits(0),
      mUnheardRadialBits(0), mSettledPushBits(0), mFieldsMet(0), mBodiesMet(0) {
    mOdeWorld = dWorldCreate();
    dWorldSetCFM(mOdeWorld, GLOBAL_CFM);
    mGeometryManager = new SimpleGeometryManager();
    mCollisionManager = new CollisionManager(mGeometryManager);
    mContactGroup = dJointGroupCreate(1024);
    std::memset(mInside, 0, sizeof(mInside));
    mBodies.reserve(MAX_BODIES);
    for (int i = 0; i < MAX_FORCE_FIELDS; ++i) {
        mForceFields[i] = nullptr;
    }
    std::memset(mBodyKinds, 0, sizeof(mBodyKinds));
    std::memset(mFieldKinds, 0, sizeof(mFieldKinds));
}

World::~World() {
    dJointGroupDestroy(mContactGroup);
    while (!mJoints.empty()) {
        Joint* joint = mJoints.front();
        removeJoint(joint);
        delete joint;
    }
    // Every body goes, so nothing needs to stay stuck; freeing them first spares remove() its
    // search for guests and lets the bodies leave without closing the table after each one.
    for (Body* body : mBodies) {
        body->setHostBody(nullptr, nullptr, 0.0f);
    }
    // A body that takes another out of the world on its way out hands it back: it is not
    // deleted here.
    mBodies.forEach([this](Body* body) {
        body->removedFromWorld();
        mGeometryManager->removeBody(body);
        delete body;
    });
    mBodies.clear();
    mBodyById.clear();
    for (Body* body : mFinishedBodies) {
        delete body;
    }
    mFinishedBodies.clear();
    while (mForceFieldCount > 0) {
        ForceField* field = mForceFields[0];
        removeForceField(field);
        delete field;
    }
    delete mCollisionManager;
    delete mGeometryManager;
    dWorldDestroy(mOdeWorld);
}

bool World::isColliding() const {
    return mCollisionManager->isColliding();
}

unsigned char World::kindOfBody(Body* body) {
    // A spring's turn is its own tick, whatever its class: the game's strands override it.
    return isPlainBody(*body) && !body->isSpring() ? BODY_PLAIN : BODY_OTHER;
}

unsigned char World::kindOfField(ForceField* field) {
    if (isPlainLinearField(*field)) {
        // A field's region is fixed for its life.
        return field->getBoundary() == nullptr ? (FIELD_LINEAR | FIELD_EVERYWHERE) : FIELD_LINEAR;
    }
    return isPlainRadialField(*field) ? FIELD_RADIAL : FIELD_OTHER;
}

void World::applyField(ForceField* field, unsigned char fieldKind, Body* body,
                       unsigned char bodyKind) {
    if (bodyKind == BODY_OTHER || (fieldKind & (FIELD_LINEAR | FIELD_RADIAL)) == 0) {
        field->apply(body);
        return;
    }
    // A plain body without an ODE body drops every force (a spring, a static body): of all
    // a field does, only its rotational dampening can still touch it.
    const bool inert = body->getOdeId() == nullptr;
    if ((fieldKind & FIELD_LINEAR) != 0) {
        LinearForceField* linear = static_cast<LinearForceField*>(field);
        if (!inert || linear->getRotationalDampening() != 0.0f) {
            linear->applyToPlainBody(body);
        }
    } else {
        RadialForceField* radial = static_cast<RadialForceField*>(field);
        if (!inert || radial->getRotationalDampening() != 0.0f) {
            radial->applyToPlainBody(body);
        }
    }
}

void World::updateFieldsPassInertBodies() {
    mEverywhereBits = 0;
    mUnheardRadialBits = 0;
    mSettledPushBits = 0;
    // A linear field of the plain class without region is everywhere, and a plain field's
    // rotational dampening is fixed for its life: only that dampening could reach a body
    // without an ODE body.
    mFieldsSettle = true;
    mFieldsPassInertBodies = true;
    for (int f = 0; f < mForceFieldCount; ++f) {
        const bool everywhere = mFieldKinds[f] == (FIELD_LINEAR | FIELD_EVERYWHERE);
        const bool radial = mFieldKinds[f] == FIELD_RADIAL;
        const bool unheardRadial = radial && mForceFields[f]->getListener() == nullptr;
        if (everywhere) {
            mEverywhereBits |= InsideBits(1) << f;
        }
        if (unheardRadial) {
            mUnheardRadialBits |= InsideBits(1) << f;
        }
        // A disabled radial field pushes nothing (apply asks only questions before it finds
        // that out): the exit's suction until the exit opens.
        if (everywhere || (unheardRadial && mForceFields[f]->isEnabled())) {
            mSettledPushBits |= InsideBits(1) << f;
        }
        mFieldsSettle = mFieldsSettle && (everywhere || unheardRadial);
        const float rotational =
            everywhere ? static_cast<LinearForceField*>(mForceFields[f])->getRotationalDampening()
            : radial   ? static_cast<RadialForceField*>(mForceFields[f])->getRotationalDampening()
                       : 1.0f;
        mFieldsPassInertBodies = mFieldsPassInertBodies && rotational == 0.0f;
    }
    mSettleTurns = mFieldsSettle && !mStepProfiling;
}

void World::forceFieldListenerChanged(ForceField* field) {
    const int f = indexOfField(field);
    if (f < 0) {
        return;
    }
    const InsideBits bit = InsideBits(1) << f;
    const bool wasUnheard = (mUnheardRadialBits & bit) != 0;
    updateFieldsPassInertBodies();
    if (wasUnheard && (mUnheardRadialBits & bit) == 0) {
        // A pair no pass has met keeps the bit it started with, clear: the body's first pass
        // is an entry when it lies inside, heard or not.
        const int met = f < mFieldsMet ? mBodiesMet : 0;
        for (int i = 0; i < getBodyCount(); ++i) {
            if (i < met && field->contains(mBodies[i]->getPosition())) {
                mInside[i] |= bit;
            } else {
                mInside[i] &= ~bit;
            }
        }
    }
}

void World::forceFieldEnabledChanged() {
    updateFieldsPassInertBodies();
}

bool World::settlesAt(int index) {
    if (index < 0 || index >= getBodyCount()) {
        return false;
    }
    return isSettled(mBodies[index], index, mBodyKinds[index],
                     mFieldsSettle && !TeskLib::PerfTimer::isEnabled());
}

void World::finishBody(Body* body) {
    remove(body);
    if (isNamedBySpring(body)) {
        mFinishedBodies.push_back(body);
    } else {
        delete body;
    }
}

// A body inside every plain linear field that lies everywhere, when every other field is a
// plain radial one that nobody listens to, has no entry or exit to be told: the field pass is
// each field's own push (the world keeps no inside bits for such a radial field). Through Body's
// own addForce it runs nothing of the body's class but the mass, geometry and radial questions.
__attribute__((always_inline)) inline bool World::isSettled(Body* body, int i, unsigned char kind,
                                                            bool settles) const {
    return settles && (mInside[i] & mEverywhereBits) == mEverywhereBits &&
           (kind == BODY_PLAIN || body->forcesAsBody());
}

// Out of line: most worlds' steps never come here (a level's only radial field is its exit's,
// off until the exit opens).
__attribute__((noinline)) void World::pushInRadialField(Body* body, unsigned char kind, int f) {
    RadialForceField* field = static_cast<RadialForceField*>(mForceFields[f]);
    if (kind == BODY_PLAIN) {
        field->applyToPlainBody(body);
    } else {
        field->applyAsBody(body);
    }
}

// Inlined into the step's walk, its only caller: a call per body and spring cost more than
// its work.
__attribute__((always_inline)) inline void World::stepBody(Body* body, int i, bool profiling) {
    const unsigned char kind = mBodyKinds[i];
    body->resetAccumulatedForce();
    if (isSettled(body, i, kind, mSettleTurns)) {
        // Without an ODE body every push is dropped; only a rotational dampening reaches it.
        if (body->getOdeId() != nullptr || !mFieldsPassInertBodies) {
            // In slot order, as the general turn's.
            for (InsideBits pushing = mSettledPushBits; pushing != 0; pushing &= pushing - 1) {
                const int f = __builtin_ctz(pushing);
                if ((mFieldKinds[f] & FIELD_LINEAR) != 0) {
                    LinearForceField* field = static_cast<LinearForceField*>(mForceFields[f]);
                    if (kind == BODY_PLAIN) {
                        field->applyToPlainBody(body);
                    } else {
                        field->applyInsideAsBody(body);
                    }
                } else {
                    pushInRadialField(body, kind, f);
                }
            }
        }
    } else {
        if (profiling) {
            TeskLib::PerfTimer::begin(forceFieldSection());
        }
        bool here = true;
        for (int f = 0; f < mForceFieldCount; ++f) {
            ForceField* field = mForceFields[f];
            const unsigned char fieldKind = mFieldKinds[f];
            applyField(field, fieldKind, body, kind);
            const bool inside =
                (fieldKind & FIELD_EVERYWHERE) != 0 || field->contains(body->getPosition());
            const InsideBits bit = InsideBits(1) << f;
            const bool wasInside = (mInside[i] & bit) != 0;
            if (inside) {
                mInside[i] |= bit;
            } else {
                mInside[i] &= ~bit;
            }
            if (wasInside && !inside) {
                field->notifyBodyLeft(body);
            } else if (!wasInside && inside) {
                field->notifyBodyEntered(body);
            }
            // A listener that broke the rules moved this body's slot (it is found again)
            // or removed it (its turn ends).
            if (i >= getBodyCount() || mBodies[i] != body) {
                const std::size_t at = mBodies.indexOf(body);
                if (at == TeskLib::WalkSafeList<Body*>::npos) {
                    here = false;
                    break;
                }
                i = static_cast<int>(at);
            }
        }
        if (profiling) {
            TeskLib::PerfTimer::end(forceFieldSection());
        }
        if (!here) {
            return;
        }
    }
    const bool finished = kind == BODY_PLAIN ? body->Body::tick() : body->tick();
    if (finished) {
        finishBody(body);
    }
}

void World::tick(bool quickStep, float stepSize) {
    // Nothing can switch the profiler on during the step; while it is off its calls do nothing.
    const bool profiling = TeskLib::PerfTimer::isEnabled();
    mStepProfiling = profiling;
    mSettleTurns = mFieldsSettle && !profiling;
    mFieldsMet = mForceFieldCount;
    mBodiesMet = getBodyCount();
    // Fields, listeners and ticks may add and remove bodies (a finished body leaves at the end
    // of its own turn): the walk visits each body that was in the table when the step began
    // and is still in it, once, with its slot at that moment.
    // Inlined into the walk: a call per body and spring cost more than the walk itself.
    const auto turn = [&](auto body, std::size_t slot) __attribute__((always_inline)) {
        stepBody(body, static_cast<int>(slot), profiling);
    };
    mBodies.forEachReverseIndexed(turn);
    // Host breaks and the read-back below call only this layer's own, final operations, which
    // add and remove nothing: plain loops.
    if (mMayHoldStuckBodies) {
        bool stuck = false;
        for (Body* body : mBodies.items()) {
            if (body->getHostBody() != nullptr) {
                body->checkHostBreak();
                stuck = stuck || body->getHostBody() != nullptr;
            }
        }
        mMayHoldStuckBodies = stuck;
    }
    dJointGroupEmpty(mContactGroup);
    mCollisionManager->collide(this, true);
    if (quickStep) {
        dWorldQuickStep(mOdeWorld, stepSize);
    } else {
        dWorldStep(mOdeWorld, stepSize);
    }
    if (mOdeBodiesStale) {
        mOdeBodies.clear();
        for (Body* body : mBodies.items()) {
            if (body->getOdeId() != nullptr) {
                mOdeBodies.push_back(body);
            }
        }
        mOdeBodiesStale = false;
    }
    if (mEnabledStatesMayChange) {
        for (Body* body : mOdeBodies) {
            body->readBackStep();
        }
    } else {
        for (Body* body : mOdeBodies) {
            body->syncFromOde();
        }
    }
    deleteFinishedBodies();
}

bool World::isNamedBySpring(Body* body) const {
    for (int i = 0; i < getBodyCount(); ++i) {
        Body* b = mBodies[i];
        if (b->isSpring()) {
            Spring* spring = static_cast<Spring*>(b);
            if (spring->getBody0() == body || spring->getBody1() == body) {
                return true;
            }
        }
    }
    return false;
}

void World::deleteFinishedBodies() {
    std::vector<Body*>::iterator out = mFinishedBodies.begin();
    for (Body* body : mFinishedBodies) {
        if (isNamedBySpring(body)) {
            *out++ = body;
        } else {
            delete body;
        }
    }
    mFinishedBodies.erase(out, mFinishedBodies.end());
}

bool World::add(Body* body) {
    TESK_ASSERT(!isColliding());
    TESK_ASSERT(!body->isInWorld());
    if (getBodyCount() >= MAX_BODIES) {
        TeskLib::logLine(
            "ERROR: World::add: the world holds %d bodies already; body \"%s\" refused\n",
            MAX_BODIES, body->getName().c_str());
        return false;
    }
    // ODE cannot simulate a dynamic body without mass (a spring without geometry gets no ODE
    // body, so it needs none).
    if (!body->isStatic() && !body->isSpring() && !(body->getMass() > 0.0f)) {
        TeskLib::logLine("ERROR: World::add: dynamic body \"%s\" has no mass; body refused\n",
                         body->getName().c_str());
        return false;
    }
    body->addedToWorld(this);
    if (body->getHostBody() != nullptr) {
        mMayHoldStuckBodies = true;
    }
    int index = getBodyCount();
    mBodies.pushBack(body);
    mOdeBodiesStale = true;
    mBodyKinds[index] = kindOfBody(body);
    mInside[index] = 0;
    mGeometryManager->addBody(body);
    if (!body->getName().empty()) {
        mBodyById[body->getName()] = body;
    }
    return true;
}

int World::indexOfBody(Body* body) const {
    // From the back: a level taken down removes its newest bodies first. A body is listed once
    // (add refuses a body in a world).
    for (int i = getBodyCount() - 1; i >= 0; --i) {
        if (mBodies[i] == body) {
            return i;
        }
    }
    return -1;
}

void World::remove(Body* body) {
    TESK_ASSERT(!isColliding());
    TESK_ASSERT(body->isInWorld());
    // Without the flag no body here has a host: the search for guests would find none.
    if (mMayHoldStuckBodies) {
        for (int i = 0; i < getBodyCount(); ++i) {
            if (mBodies[i]->getHostBody() == body) {
                mBodies[i]->setHostBody(nullptr, nullptr, 0.0f);
            }
        }
    }
    int index = indexOfBody(body);
    TESK_ASSERT(index >= 0);
    if (index < 0) {
        return;
    }
    body->removedFromWorld();
    if (index < mBodiesMet) {
        --mBodiesMet;
    }
    // The bodies behind move down one slot and take their inside flags with them.
    int behind = getBodyCount() - index - 1;
    mBodies.erase(static_cast<std::size_t>(index));
    mOdeBodiesStale = true;
    std::memmove(&mBodyKinds[index], &mBodyKinds[index + 1], behind * sizeof(mBodyKinds[0]));
    std::memmove(&mInside[index], &mInside[index + 1], behind * sizeof(mInside[0]));
    eraseEntry(mBodyById, body->getName(), body);
    mGeometryManager->removeBody(body);
}

void World::addJoint(Joint* joint, const char* id) {
    TESK_ASSERT(!isColliding());
    joint->addedToWorld(this);
    mJoints.push_back(joint);
    if (id != nullptr) {
        mJointById[id] = joint;
    }
}

void World::removeJoint(Joint* joint) {
    TESK_ASSERT(!isColliding());
    // From the back: a level taken down removes its newest joints (its balls' motors) first, so
    // the search stays short however many joints the world holds. A joint is listed once.
    const std::vector<Joint*>::reverse_iterator found =
        std::find(mJoints.rbegin(), mJoints.rend(), joint);
    TESK_ASSERT(found != mJoints.rend());
    if (found == mJoints.rend()) {
        return;
    }
    joint->removedFromWorld();
    mJoints.erase(std::next(found).base());
    eraseFirstValue(mJointById, joint);
}

bool World::addForceField(ForceField* field, const char* id) {
    TESK_ASSERT(!isColliding());
    if (mForceFieldCount >= MAX_FORCE_FIELDS) {
        TeskLib::logLine("ERROR: World::addForceField: the world holds %d force fields already; "
                         "field refused\n",
                         MAX_FORCE_FIELDS);
        return false;
    }
    int index = mForceFieldCount++;
    mForceFields[index] = field;
    mFieldKinds[index] = kindOfField(field);
    const InsideBits bit = InsideBits(1) << index;
    for (int i = 0; i < MAX_BODIES; ++i) {
        mInside[i] &= ~bit;
    }
    updateFieldsPassInertBodies();
    field->setWorld(this);
    if (id != nullptr) {
        mForceFieldById[id] = field;
    }
    return true;
}

int World::indexOfField(ForceField* field) const {
    for (int i = 0; i < mForceFieldCount; ++i) {
        if (mForceFields[i] == field) {
            return i;
        }
    }
    return -1;
}

void World::removeForceField(ForceField* field) {
    TESK_ASSERT(!isColliding());
    int index = indexOfField(field);
    if (index < 0) {
        return;
    }
    if (index < mFieldsMet) {
        --mFieldsMet;
    }
    int behind = mForceFieldCount - index - 1;
    std::memmove(&mForceFields[index], &mForceFields[index + 1], behind * sizeof(mForceFields[0]));
    std::memmove(&mFieldKinds[index], &mFieldKinds[index + 1], behind * sizeof(mFieldKinds[0]));
    // The bits above the slot move down one; the last slot's bit, now unused, ends clear.
    const InsideBits below = (InsideBits(1) << index) - 1;
    const InsideBits lastBit = InsideBits(1) << (mForceFieldCount - 1);
    for (int i = 0; i < getBodyCount(); ++i) {
        const InsideBits bits = mInside[i];
        mInside[i] = ((bits & below) | ((bits >> 1) & ~below)) & ~lastBit;
    }
    --mForceFieldCount;
    mForceFields[mForceFieldCount] = nullptr;
    updateFieldsPassInertBodies();
    field->setWorld(nullptr);
    eraseFirstValue(mForceFieldById, field);
}

Body* World::getBodyById(const std::string& id) const {
    return findById(mBodyById, id);
}

Joint* World::getJointById(const std::string& id) const {
    return findById(mJointById, id);
}

ForceField* World::getForceFieldById(const std::string& id) const {
    return findById(mForceFieldById, id);
}

std::string World::getForceFieldId(ForceField* field) const {
    for (std::map<std::string, ForceField*>::const_iterator it = mForceFieldById.begin();
         it != mForceFieldById.end(); ++it) {
        if (it->second == field) {
            return it->first;
        }
    }
    return std::string();
}

Body* World::getBody(int index) const {
    TESK_ASSERT(index >= 0 && index < getBodyCount());
    return index >= 0 && index < getBodyCount() ? mBodies[index] : nullptr;
}

Joint* World::getJoint(int index) const {
    TESK_ASSERT(index >= 0 && index < getJointCount());
    return index >= 0 && index < getJointCount() ? mJoints[index] : nullptr;
}

ForceField* World::getForceField(int index) const {
    TESK_ASSERT(index >= 0 && index < mForceFieldCount);
    return index >= 0 && index < mForceFieldCount ? mForceFields[index] : nullptr;
}

bool World::isInside(Body* body, ForceField* field) const {
    int b = indexOfBody(body);
    int f = indexOfField(field);
    if (b < 0 || f < 0) {
        return false;
    }
    if ((mUnheardRadialBits & (InsideBits(1) << f)) != 0) {
        return field->contains(body->getPosition());
    }
    return (mInside[b] & (InsideBits(1) << f)) != 0;
}

bool World::addCollisionListener(CollisionListener* listener) {
    return mCollisionManager->addCollisionListener(listener);
}

void World::removeCollisionListener(CollisionListener* listener) {
    mCollisionManager->removeCollisionListener(listener);
}

void World::detectCollisions() {
    mCollisionManager->collide(this, false);
}

void World::createContactJoint(Body* a, Body* b, const dContact& contact) {
    dJointID joint = dJointCreateContact(mOdeWorld, mContactGroup, &contact);
    dBodyID odeA = a != nullptr ? a->getOdeId() : nullptr;
    dBodyID odeB = b != nullptr ? b->getOdeId() : nullptr;
    if (odeA == nullptr && odeB == nullptr) {
        return;
    }
    if (a != nullptr && a->getHostBody() != nullptr) {
        odeA = a->getHostBody()->getOdeId();
    }
    if (b != nullptr && b->getHostBody() != nullptr) {
        odeB = b->getHostBody()->getOdeId();
    }
    // ODE refuses a joint on one body twice; such a contact stays unattached.
    if ((odeA != nullptr || odeB != nullptr) && odeA != odeB) {
        dJointAttach(joint, odeA, odeB);
    }
}

void World::swallowIds(World* other) {
    swallowEntries(other->mBodyById, mBodyById, "body", "body");
    swallowEntries(other->mJointById, mJointById, "joint", "joint");
    swallowEntries(other->mForceFieldById, mForceFieldById, "force field", "field");
}

void World::mergeFrom(World* other) {
    TESK_ASSERT(other != this);
    swallowIds(other);
    // add() registers each body under its name again; the ids as swallowed are the ones to keep.
    std::map<std::string, Body*> bodyIds(mBodyById);
    std::vector<Joint*> joints(other->mJoints);
    for (Joint* joint : joints) {
        other->removeJoint(joint);
    }
    while (other->getBodyCount() > 0) {
        Body* body = other->mBodies[0];
        other->remove(body);
        if (!add(body)) {
            TeskLib::logLine("ERROR: World::mergeFrom: body \"%s\" deleted\n",
                             body->getName().c_str());
            eraseFirstValue(bodyIds, body);
            delete body;
        }
    }
    mBodyById.swap(bodyIds);
    for (Joint* joint : joints) {
        bool bodiesHere = (joint->getBody0() == nullptr || joint->getBody0()->isInWorld(this)) &&
                          (joint->getBody1() == nullptr || joint->getBody1()->isInWorld(this));
        if (bodiesHere) {
            addJoint(joint, nullptr);
        } else {
            eraseFirstValue(mJointById, joint);
            delete joint;
        }
    }
    while (other->mForceFieldCount > 0) {
        ForceField* field = other->mForceFields[0];
        other->removeForceField(field);
        if (!addForceField(field, nullptr)) {
            eraseFirstValue(mForceFieldById, field);
            delete field;
        }
    }
    other->mBodyById.clear();
    other->mJointById.clear();
    other->mForceFieldById.clear();
}

void World::setAutoDisable(bool autoDisable) {
    dWorldSetAutoDisableFlag(mOdeWorld, autoDisable ? 1 : 0);
    if (autoDisable) {
        mEnabledStatesMayChange = true;
    }
}

float World::getTotalKineticEnergy() const {
    float sum = 0.0f;
    for (int i = 0; i < getBodyCount(); ++i) {
        sum += mBodies[i]->getKineticEnergy();
    }
    return sum;
}

float World::getTotalLinearKineticEnergy() const {
    float sum = 0.0f;
    for (int i = 0; i < getBodyCount(); ++i) {
        sum += mBodies[i]->getLinearKineticEnergy();
    }
    return sum;
}

float World::getTotalRotationalKineticEnergy() const {
    float sum = 0.0f;
    for (int i = 0; i < getBodyCount(); ++i) {
        sum += mBodies[i]->getRotationalKineticEnergy();
    }
    return sum;
}

bool World::bodiesIntersect(Body* a, Body* b) const {
    for (int i = 0; i < a->getGeomCount(); ++i) {
        for (int j = 0; j < b->getGeomCount(); ++j) {
            dContactGeom contact;
            if (dCollide(a->getGeom(i), b->getGeom(j), 1, &contact, sizeof(dContactGeom)) > 0) {
                return true;
            }
        }
    }
    return false;
}

GeometryManager* World::getGeometryManager() const {
    return mGeometryManager;
}

World* World::clone(TeskLib::CloneMap* map) {
    TeskLib::CloneMap localMap;
    if (map == nullptr) {
        map = &localMap;
    }
    // One entry per body, joint and field: reserving them spares the map its rehashes.
    map->reserve(map->size() + mBodies.size() + mJoints.size() + mForceFieldCount);
    World* copy = new World();

    std::vector<Body*> bodies;
    bodies.reserve(mBodies.size());
    mBodies.forEach([&](Body* body) { bodies.push_back(body->clone(map)); });
    std::vector<Joint*> joints(mJoints.size());
    for (size_t i = 0; i < mJoints.size(); ++i) {
        joints[i] = mJoints[i]->clone(map);
    }
    for (Joint* joint : joints) {
        joint->remap(*map);
    }
    for (Body* body : bodies) {
        body->remap(*map);
    }
    for (Body* body : bodies) {
        copy->add(body);
    }
    // A joint that a body copy put into the new world itself while being added is in already.
    for (Joint* joint : joints) {
        if (joint->getOdeId() == nullptr) {
            copy->addJoint(joint, nullptr);
        }
    }

    // Copied field slot -> source field slot, for the inside flags.
    std::vector<int> sourceSlot;
    for (int f = 0; f < mForceFieldCount; ++f) {
        ForceField* field = mForceFields[f];
        if (!field->isCloneable()) {
            continue;
        }
        ForceField* fieldCopy = field->clone(map);
        fieldCopy->remap(*map);
        std::string id = getForceFieldId(field);
        copy->addForceField(fieldCopy, id.empty() ? nullptr : id.c_str());
        sourceSlot.push_back(f);
    }
    copy->mBodiesMet = mBodiesMet;
    copy->mFieldsMet = static_cast<int>(std::count_if(sourceSlot.begin(), sourceSlot.end(),
                                                      [this](int f) { return f < mFieldsMet; }));
    for (int b = 0; b < getBodyCount(); ++b) {
        for (size_t k = 0; k < sourceSlot.size(); ++k) {
            if ((mInside[b] & (InsideBits(1) << sourceSlot[k])) != 0) {
                copy->mInside[b] |= InsideBits(1) << k;
            }
        }
    }

    // The ids mirror the source's exactly, including a named body whose entry was taken over.
    copyEntries(mBodyById, copy->mBodyById, *map);
    copyEntries(mJointById, copy->mJointById, *map);
    copyEntries(mForceFieldById, copy->mForceFieldById, *map);
    TESK_ASSERT(mForceFieldCount >= copy->mForceFieldCount);
    TESK_ASSERT(getBodyCount() == copy->getBodyCount());
    return copy;
}

} // namespace PhysTesk

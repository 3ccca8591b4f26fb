/*
 * Keeps a level's exit together with the suck effect and the force field that go with it. The
 * effect and the field are made separately and may be absent, so switchTo passes the open state to
 * whichever exist and records it for takesAt, which decides whether a ball is taken.
 */
#include "game/levels/ExitSuction.h"

#include "engine/lib/Cloneable.h"
#include "engine/scene/Scene.h"
#include "game/core/LevelExit.h"
#include "game/core/Pipe.h"
#include "game/effects/SuckEffect.h"
#include "physics/RadialForceField.h"
#include "physics/World.h"

ExitSuction::ExitSuction() = default;

// The exit is cloned here, but the effect and the field are looked up in the map, so their copies
// must be in it before this runs.
ExitSuction::ExitSuction(const ExitSuction& source, const TeskLib::CloneMap& map)
    : mExit(source.mExit != nullptr ? source.mExit->clone() : nullptr),
      mSuckEffect(TeskLib::Cloneable::remapped(map, source.mSuckEffect)),
      mSuctionField(TeskLib::Cloneable::remapped(map, source.mSuctionField)), mOpen(source.mOpen),
      mLatched(source.mLatched), mPipeHits(source.mPipeHits),
      mSearchDistance(source.mSearchDistance) {
}

ExitSuction::~ExitSuction() {
    deleteSuckEffect();
    deleteSuctionField();
}

bool ExitSuction::replaceExit(LevelExit* exit) {
    // Resetting to the exit already held would delete it and leave a dangling pointer.
    if (exit == mExit.get()) {
        return false;
    }
    mExit.reset(exit);
    return true;
}

void ExitSuction::makeSuckEffect(Tesk::Scene* scene, bool active) {
    deleteSuckEffect();
    mSuckEffect = new SuckEffect(active, SuckEffect::LEVEL_DEPTH);
    scene->addObject(mSuckEffect);
}

void ExitSuction::deleteSuckEffect() {
    Tesk::Scene::removeAndDelete(mSuckEffect);
    mSuckEffect = nullptr;
}

void ExitSuction::ensureSuctionField(PhysTesk::World* world) {
    if (mSuctionField != nullptr || world == nullptr || mExit == nullptr) {
        return;
    }
    // Position and radius are read from the exit once, at creation. The field starts disabled
    // whatever mOpen says, until the next switchTo.
    auto* field = new PhysTesk::RadialForceField(PhysTesk::ForceField::FORCE, mExit->getPosition(),
                                                 mExit->getRadius(), -40.0f, -40.0f, 4.0f, 0.0f);
    field->setEnabled(false);
    field->setAntigrav(false);
    field->setRadiusLimit(false);
    if (world->addForceField(field, nullptr)) {
        mSuctionField = field;
    } else {
        // mSuctionField stays null when the world refuses the field, so a later call tries again.
        delete field;
    }
}

void ExitSuction::deleteSuctionField() {
    if (mSuctionField == nullptr) {
        return;
    }
    // The field leaves its world before deletion, so the world keeps no pointer to freed memory.
    if (mSuctionField->getWorld() != nullptr) {
        mSuctionField->getWorld()->removeForceField(mSuctionField);
    }
    delete mSuctionField;
    mSuctionField = nullptr;
}

void ExitSuction::switchTo(bool open, bool latch, Pipe* pipe) {
    // The latch is sticky: once set, a call with latch false does not clear it.
    mLatched = latch || mLatched;
    if (mSuckEffect != nullptr) {
        mSuckEffect->setActive(open);
    }
    if (mSuctionField != nullptr) {
        mSuctionField->setEnabled(open);
    }
    if (pipe != nullptr) {
        pipe->setOpen(open);
    }
    mOpen = open;
}

bool ExitSuction::takesAt(const TeskLib::Vector2& point, const std::string& typeName) const {
    return mOpen && mExit != nullptr && mExit->isInRange(point) && mExit->accepts(typeName);
}

void ExitSuction::countPipeHit() {
    // The count stops at 11, so it can tell more than ten hits but not how many more.
    if (mPipeHits <= 10) {
        ++mPipeHits;
    }
}

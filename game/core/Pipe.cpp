#include "game/core/Pipe.h"

#include "game/core/GameServices.h"

Pipe::Pipe(const std::string& type)
    : Tesk::SceneObject("", -1.0f), mType(type), mOpen(false), mOpeningTime(-1.0f) {
}

Pipe::Pipe(const Pipe& other)
    : Tesk::SceneObject(other), mType(other.mType), mVertices(other.mVertices), mOpen(other.mOpen),
      mOpeningTime(other.mOpeningTime) {
}

Pipe* Pipe::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new Pipe(*this));
}

bool Pipe::tick() {
    Tesk::SceneObject::tick();
    return false;
}

void Pipe::setOpen(bool open) {
    if (open == mOpen) {
        return;
    }
    mOpen = open;
    if (open) {
        mOpeningTime = GameServices::instance()->getGameTime();
    }
}

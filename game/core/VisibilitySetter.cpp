/*
 * Looks the object up by id only when applied, so no object pointer is kept.
 */
#include "game/core/VisibilitySetter.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

void VisibilitySetter::apply() {
    if (mScene == nullptr) {
        return;
    }
    if (Tesk::SceneObject* object = mScene->find(mId)) {
        object->setVisible(mVisible);
    }
}

#pragma once
// SceneListener: the one observer a scene's owner may set. It hears every object added to and
// removed from the scene (also the removals of the scene's destruction), after the scene has
// updated its list.
namespace Tesk {

class SceneObject;

class SceneListener {
public:
    virtual ~SceneListener() = default;
    virtual void objectAdded(SceneObject* object) = 0;
    virtual void objectRemoved(SceneObject* object) = 0;
};

} // namespace Tesk

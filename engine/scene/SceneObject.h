#pragma once
// SceneObject: base of everything that lives in a Scene (images, effects, widgets, level
// objects, the camera). A positionable with a string id, a depth that orders drawing and
// picking (greater is nearer the camera and drawn later), a visibility flag, an optional
// Drawable, an optional hit boundary in its local unrotated frame, and a choice between world
// space (projected through the scene's camera, useCamera 1) and screen space (virtual pixels,
// useCamera 0). It is a tickable with delete-when-finished set: its scene deletes it when its
// tick reports finished.
//
// Rules of use:
// - Scene::addObject hands the object to the scene, which owns it from then on;
//   Scene::removeObject gives it back. Deleting an object still in a scene is a programming
//   error. An object whose delete-when-finished flag is off stays its owner's: the scene takes
//   it out when it finishes or when the scene goes, and never deletes it.
// - The scene marks each object dirty at every tick, so a child follows its parent within one
//   tick.
// - A drawable is attached once. An object owns its drawable when setDrawable said so, and
//   always owns a drawable that a copy got from Drawable::clone.
// - Transient objects are left out of deep copies of their scene; cloning one is a
//   programming error.
// - The mouse hooks are empty here; the game's input controller calls them on the object under
//   each mouse, and widgets override them.
#include "engine/lib/Positionable.h"
#include "engine/lib/TeskAssert.h"
#include "engine/lib/Tickable.h"

#include <string>

namespace TeskLib {
class Boundary;
}

namespace Tesk {

class Camera;
class Drawable;
class Graphics;
class Mouse;
class Scene;

class SceneObject : public TeskLib::Positionable, public TeskLib::Tickable {
public:
    SceneObject(const std::string& id, float depth);
    // Copies the positionable part, id, depth, both top-layer flags, visibility, transient,
    // useCamera and the boundary (cloned) and drawable (Drawable::clone); not the scene.
    SceneObject(const SceneObject& other);
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject() override;

    SceneObject* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;

    // Marks the position dirty; returns the drawable's tick, or false without one.
    bool tick() override;

    virtual bool isVisible() const { return mVisible; }
    virtual void setVisible(bool visible) { mVisible = visible; }
    virtual void setUseCamera(int useCamera) { mUseCamera = useCamera; }
    virtual void draw(Graphics* graphics, Camera* camera);
    virtual void setTransient(bool transient) { mTransient = transient; }
    virtual bool isTransient() const { return mTransient; }
    virtual void handleAdd(Scene* scene);
    virtual void handleRemove(Scene* scene);
    // point is in the same space as the object's position.
    virtual bool contains(const TeskLib::Vector2& point);

    virtual void mouseEnter(Mouse*) {}
    virtual void mouseLeave(Mouse*) {}
    virtual void mouseMove(Mouse*, const TeskLib::Vector2&) {}
    virtual void mouseDown(Mouse*, const TeskLib::Vector2&, int) {}
    virtual void mouseUp(Mouse*, const TeskLib::Vector2&, int) {}

    void setDrawable(Drawable* drawable, bool owns);
    // Takes ownership; deletes the previous boundary. null removes it.
    virtual void setBoundary(TeskLib::Boundary* boundary);
    // Tells the scene, when in one, so that the drawing order is restored.
    void setDepth(float depth);

    float getDepth() const { return mDepth; }
    const std::string& getId() const { return mId; }
    Drawable* getDrawable() const { return mDrawable; }
    bool ownsDrawable() const { return mOwnsDrawable; }
    TeskLib::Boundary* getBoundary() const { return mBoundary; }
    Scene* getScene() const { return mScene; }
    bool isTopLayer() const { return mTopLayer; }
    void setTopLayer(bool topLayer) { mTopLayer = topLayer; }
    bool isSecondTopLayer() const { return mSecondTopLayer; }
    void setSecondTopLayer(bool topLayer) { mSecondTopLayer = topLayer; }
    int getUseCamera() const { return mUseCamera; }
    bool usesCamera() const { return mUseCamera != 0; }

protected:
    // Ends every clone(): copying a transient object is a programming error, and the copy is
    // recorded in the map when one is given.
    template <class T> T* recordCopy(TeskLib::CloneMap* map, T* copy) {
        TESK_ASSERT(!isTransient());
        return Positionable::recordCopy(map, copy);
    }
    // A point in the space of the position, seen from the object: relative to its absolute
    // position and turned back by its rotation (the frame of the boundary).
    TeskLib::Vector2 toLocalFrame(const TeskLib::Vector2& point);
    // Where the object is drawn: its absolute position, projected through the camera at its
    // depth when it uses the camera. False when it uses the camera and none is given (a
    // programming error); then nothing is to be drawn.
    bool getScreenPosition(Camera* camera, TeskLib::Vector2* position);

    std::string mId;
    float mDepth;
    bool mTopLayer;
    bool mSecondTopLayer;
    Drawable* mDrawable;
    bool mOwnsDrawable;
    bool mVisible;
    Scene* mScene;
    bool mTransient;
    TeskLib::Boundary* mBoundary;
    int mUseCamera;
};

} // namespace Tesk

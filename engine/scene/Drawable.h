#pragma once
// Drawable: what a scene object draws. A tickable the object ticks with itself (tick never
// finishes unless a derived drawable says so) and draws through the renderer, the scene's camera
// (null for objects drawn without a scene) and the object it belongs to. screenSpace is true
// when the object's position is in screen pixels rather than world units.
//
// clone() returns a new drawable for a copied scene object, or null; a scene object owns a
// drawable it got from clone() (see SceneObject).
#include "engine/lib/Tickable.h"

namespace Tesk {

class Graphics;
class Camera;
class SceneObject;

class Drawable : public TeskLib::Tickable {
public:
    ~Drawable() override = default;
    bool tick() override { return false; }
    virtual void draw(Graphics* graphics, Camera* camera, SceneObject* object,
                      bool screenSpace) = 0;
    virtual bool isImageDrawable() const { return false; }
    virtual Drawable* clone() = 0;
};

} // namespace Tesk

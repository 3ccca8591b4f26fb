#pragma once
// BodyRenderer: draws one physics body from its physics state alone (plain geometry, a ball, a
// strand). Every body of the game points to one (PhysTesk::Body::getRenderer); the renderers
// live once per process in the RendererFactory and are shared, never owned by a body.
//
// Rules of use:
// - Renderers keep no state between calls except the images they fetch on first use, so one
//   renderer may draw any number of bodies in any order.
// - draw needs a camera: world points become screen points through it at depth 0. The body must
//   be of the kind the renderer draws (a NolpBall for the ball renderer, a NolpStrand for the
//   strand renderer); anything else is a programming error.
// - draw leaves the renderer's transform depth, draw mode and colorization as it found them
//   (colorization off, normal draw mode).
// - Main thread only, inside a drawing pass.
namespace Tesk {
class Camera;
class Graphics;
} // namespace Tesk
namespace PhysTesk {
class Body;
}

class BodyRenderer {
public:
    virtual ~BodyRenderer() = default;
    virtual void draw(Tesk::Graphics* graphics, Tesk::Camera* camera, PhysTesk::Body* body) = 0;
};

#pragma once
// RendererFactory: the process-wide set of body renderers, one of each kind, which every body
// points at and none owns: scene geometry and explosions use its geometry renderer, balls its
// ball renderer, strands its strand renderer.
//
// Rules of use:
// - create once at start-up, before the first ball, strand or explosion is made (making one
//   without the factory is a programming error), and destroy once at shutdown, after the last
//   body is gone; instance() before create or after destroy, and a second create, are
//   programming errors. Code that may run without the factory asks exists().
#include "engine/lib/Singleton.h"
#include "game/balls/GeometryRenderer.h"
#include "game/balls/NolpBallRenderer.h"
#include "game/balls/NolpStrandRenderer.h"

class RendererFactory : public TeskLib::Singleton<RendererFactory> {
public:
    RendererFactory(const RendererFactory&) = delete;
    RendererFactory& operator=(const RendererFactory&) = delete;

    GeometryRenderer* getGeometryRenderer() { return &mGeometryRenderer; }
    NolpBallRenderer* getBallRenderer() { return &mBallRenderer; }
    NolpStrandRenderer* getStrandRenderer() { return &mStrandRenderer; }

private:
    friend class TeskLib::Singleton<RendererFactory>;
    RendererFactory() = default;

    GeometryRenderer mGeometryRenderer;
    NolpBallRenderer mBallRenderer;
    NolpStrandRenderer mStrandRenderer;
};

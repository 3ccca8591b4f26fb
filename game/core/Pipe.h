#pragma once
// Pipe: the exit pipe of a level, a scene object (empty id, depth -1) holding the polyline of
// world-space vertices along which balls in the pipe travel, from the mouth (vertex 0) outwards.
// The level opens it together with the exit and closes it when the level is left; opening
// remembers the game time (GameServices) so the pipe's opening wave can run from it.
//
// Rules of use: vertices are appended in level-file order before the pipe is added to a scene.
// A copy (clone) keeps the type, the vertices, the open flag and the opening time.
#include "engine/lib/Vector2.h"
#include "engine/scene/SceneObject.h"

#include <string>
#include <vector>

class Pipe : public Tesk::SceneObject {
public:
    // `type` is the suffix of the pipe's image ids ("NORMAL" when the level gives none).
    explicit Pipe(const std::string& type);
    Pipe(const Pipe& other);

    Pipe* clone(TeskLib::CloneMap* map) override;
    // A pipe never finishes.
    bool tick() override;

    void addVertex(const TeskLib::Vector2& point) { mVertices.push_back(point); }
    const std::vector<TeskLib::Vector2>& getVertices() const { return mVertices; }
    int getVertexCount() const { return static_cast<int>(mVertices.size()); }
    const std::string& getType() const { return mType; }

    // Nothing when unchanged; opening stores the current game time as the opening time, so
    // opening an open pipe does not restart its wave.
    void setOpen(bool open);
    bool isOpen() const { return mOpen; }
    // Game seconds of the last opening; -1 before the first.
    float getOpeningTime() const { return mOpeningTime; }

private:
    std::string mType;
    std::vector<TeskLib::Vector2> mVertices;
    bool mOpen;
    float mOpeningTime;
};

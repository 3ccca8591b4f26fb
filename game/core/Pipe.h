#pragma once
// Pipe: the exit pipe of a level, a scene object (empty id, depth -1) holding the polyline of
// world-space vertices along which balls in the pipe travel, from the mouth (vertex 0) outwards.
// The level opens it together with the exit and closes it when the level is left; opening
// remembers the game time (GameServices) so the pipe's opening wave can run from it.
//
// While in a scene the pipe is drawn as pieces: the cap at the mouth, a straight piece per
// stretch and a bend at every inner vertex, in the order cap, straight 0, bend 1, straight 1,
// ... Opening or closing travels down that list one piece at a time, each piece switching when
// its part of the swelling wave passes its resting point; open pieces keep swelling.
//
// Rules of use: vertices are appended in level-file order before the pipe is added to a scene,
// and stretches are horizontal or vertical. A pipe of fewer than two vertices has no pieces and
// draws nothing; an inner vertex on one line with its neighbours gets no bend. The images
// ("IMAGE_GLOBAL_PIPE_..." with the type appended) are fetched when the pieces are built; a
// missing image leaves its pieces undrawn. A copy (clone) keeps the type, the vertices, the
// open flag, the opening time and the cap images; its pieces are built when it joins a scene.
#include "engine/lib/Vector2.h"
#include "engine/scene/SceneObject.h"

#include <string>
#include <vector>

namespace Tesk {
class Image;
}

class Pipe : public Tesk::SceneObject {
public:
    struct Piece {
        Tesk::Image* image = nullptr;
        TeskLib::Vector2 scale;
        TeskLib::Vector2 position; // world
        float rotation = 0.0f;     // radians
        // Cap and bends: swell uniformly and are drawn over the straight pieces.
        bool rigid = false;
        bool shownOpen = false;
        float swell = 1.0f;
    };

    // Swell of every piece that shows the closed state; the cap draws at 0.7 of its swell.
    static constexpr float REST_SWELL = 1.1f;
    static constexpr float CAP_SWELL_FACTOR = 0.7f;

    // `type` is the suffix of the pipe's image ids ("NORMAL" when the level gives none).
    explicit Pipe(const std::string& type);
    Pipe(const Pipe& other);

    Pipe* clone(TeskLib::CloneMap* map) override;
    // The swelling wave; a pipe never finishes.
    bool tick() override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;
    void handleAdd(Tesk::Scene* scene) override;
    void handleRemove(Tesk::Scene* scene) override;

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

    const std::vector<Piece>& getPieces() const { return mPieces; }

private:
    void buildPieces();

    std::string mType;
    std::vector<TeskLib::Vector2> mVertices;
    std::vector<Piece> mPieces;
    bool mOpen;
    float mOpeningTime;
    Tesk::Image* mCapOpen;
    Tesk::Image* mCapClosed;
};

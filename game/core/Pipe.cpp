/*
 * Turns a polyline into a list of pieces, then animates and draws that list. Joining a scene
 * builds the pieces and leaving it drops them, so a vertex added in between does not show until
 * the next build. setOpen only records the wanted state and the opening time; tick brings each
 * piece's shown state into line with it, in list order, and stores the swell that draw uses. The
 * order of the list matters: index 0 must be the cap, whose image is swapped.
 */
#include "game/core/Pipe.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/scene/Camera.h"
#include "game/core/GameServices.h"

#include <cmath>

namespace {

const float PI = 3.14159265358979f;
// Phase speed of the wave in radians per game second, and its lag per piece.
const float WAVE_SPEED = 11.0f;
const float WAVE_LAG = 0.3f;
// A piece switches state when its swell is this close to the resting swell.
const float SWITCH_WINDOW = 0.01f;

Tesk::Image* pipeImage(const char* prefix, const std::string& type) {
    return Tesk::Environment::getImage(std::string(prefix) + type);
}

// The rotation of the cap: it faces against the first stretch.
float capRotation(const TeskLib::Vector2& a, const TeskLib::Vector2& b) {
    // A first stretch to the right gives -PI/2, to the left PI/2, towards larger y (or between two
    // equal vertices) 0, and towards smaller y PI.
    if (a.x < b.x) {
        return -PI / 2;
    }
    if (a.x > b.x) {
        return PI / 2;
    }
    return a.y <= b.y ? 0.0f : PI;
}

// The corner piece at the end of a stretch with midpoint m when the pipe goes on to c: null
// when c is level with m on either axis (three vertices on one line form no corner).
Tesk::Image* bendImage(bool vertical, const TeskLib::Vector2& m, const TeskLib::Vector2& c,
                       Tesk::Image* tl, Tesk::Image* tr, Tesk::Image* bl, Tesk::Image* br) {
    if (c.x == m.x || c.y == m.y) {
        return nullptr;
    }
    // The comparison uses the midpoint because c shares a coordinate with the corner itself. For
    // (0,0), (0,100), (100,100) the midpoint is (0,50), so c is right and up of a vertical
    // stretch: the top left bend.
    bool right = c.x > m.x;
    bool up = c.y > m.y;
    if (vertical) {
        return right ? (up ? tl : bl) : (up ? tr : br);
    }
    return right ? (up ? br : tr) : (up ? bl : tl);
}

} // namespace

Pipe::Pipe(const std::string& type)
    : Tesk::SceneObject("", -1.0f), mType(type), mOpen(false), mOpeningTime(-1.0f),
      mCapOpen(nullptr), mCapClosed(nullptr) {
}

Pipe::Pipe(const Pipe& other)
    : Tesk::SceneObject(other), mType(other.mType), mVertices(other.mVertices), mOpen(other.mOpen),
      mOpeningTime(other.mOpeningTime), mCapOpen(other.mCapOpen), mCapClosed(other.mCapClosed) {
}

Pipe* Pipe::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new Pipe(*this));
}

void Pipe::setOpen(bool open) {
    if (open == mOpen) {
        return;
    }
    mOpen = open;
    // Closing keeps the opening time, so the wave runs on in the same phase while the pieces
    // close.
    if (open) {
        mOpeningTime = GameServices::instance()->getGameTime();
    }
}

void Pipe::handleAdd(Tesk::Scene* scene) {
    Tesk::SceneObject::handleAdd(scene);
    buildPieces();
}

void Pipe::handleRemove(Tesk::Scene* scene) {
    Tesk::SceneObject::handleRemove(scene);
    mPieces.clear();
}

// New pieces start out showing the closed state even when the pipe is open; the ticks that follow
// then open them along the list.
void Pipe::buildPieces() {
    mPieces.clear();
    if (mVertices.size() < 2) {
        return;
    }
    // A copy brings its cap images along, so they are fetched only when still absent.
    if (mCapOpen == nullptr) {
        mCapOpen = pipeImage("IMAGE_GLOBAL_PIPE_CAP_OPEN_", mType);
        mCapClosed = pipeImage("IMAGE_GLOBAL_PIPE_CAP_CLOSED_", mType);
    }
    Tesk::Image* straight = pipeImage("IMAGE_GLOBAL_PIPE_", mType);
    Tesk::Image* tl = pipeImage("IMAGE_GLOBAL_PIPE_BEND_TL_", mType);
    Tesk::Image* tr = pipeImage("IMAGE_GLOBAL_PIPE_BEND_TR_", mType);
    Tesk::Image* bl = pipeImage("IMAGE_GLOBAL_PIPE_BEND_BL_", mType);
    Tesk::Image* br = pipeImage("IMAGE_GLOBAL_PIPE_BEND_BR_", mType);

    Piece cap;
    cap.image = mCapClosed;
    cap.rigid = true;
    cap.scale = TeskLib::Vector2(1.0f, 1.0f);
    cap.position = mVertices[0];
    cap.rotation = capRotation(mVertices[0], mVertices[1]);
    mPieces.push_back(cap);

    for (size_t k = 0; k + 1 < mVertices.size(); ++k) {
        const TeskLib::Vector2& a = mVertices[k];
        const TeskLib::Vector2& b = mVertices[k + 1];
        bool vertical = a.x == b.x;
        Piece piece;
        piece.image = straight;
        piece.position = TeskLib::Vector2((a.x + b.x) / 2, (a.y + b.y) / 2);
        piece.rotation = vertical ? PI / 2 : 0.0f;
        float length = vertical ? std::fabs(a.y - b.y) : std::fabs(a.x - b.x);
        int width = straight != nullptr ? straight->getWidth() : 0;
        // The image lies along x, so its x scale carries the length: a stretch of 200 with an
        // image 50 wide gives 4. A missing or zero-width image gives 0 instead of a division by
        // zero.
        piece.scale = TeskLib::Vector2(width > 0 ? length / width : 0.0f, 1.0f);
        mPieces.push_back(piece);

        if (k + 2 < mVertices.size()) {
            Tesk::Image* image =
                bendImage(vertical, piece.position, mVertices[k + 2], tl, tr, bl, br);
            if (image != nullptr) {
                Piece bend;
                bend.image = image;
                bend.rigid = true;
                bend.scale = TeskLib::Vector2(1.0f, 1.0f);
                bend.position = b;
                mPieces.push_back(bend);
            }
        }
    }
}

bool Pipe::tick() {
    // Before the first opening the time is -1, which does no harm: closed pieces ignore the wave.
    float phase = (GameServices::instance()->getGameTime() - mOpeningTime) * WAVE_SPEED;
    for (size_t i = 0; i < mPieces.size(); ++i) {
        Piece& piece = mPieces[i];
        float p = phase - WAVE_LAG * static_cast<float>(i);
        // The wave in double precision, rounded once: 1.1 <= f <= 1.25.
        float f = static_cast<float>(1.100000023841858 +
                                     0.1499999761581421 * (1.0 - std::cos(double(p))) / 2.0);
        // The previous piece was updated earlier in this same loop, so neighbours can switch in
        // one tick. At phase 0, pieces 0 and 1 have f of 1.1 and about 1.103 and both switch;
        // piece 2, at about 1.113, must wait.
        bool follows = i == 0 || mPieces[i - 1].shownOpen == mOpen;
        // Switching only near the resting swell keeps the change of size too small to show as a
        // jump. A piece elsewhere in its wave waits for the next pass, at most about 0.57 game
        // seconds (2 PI / 11).
        if (piece.shownOpen != mOpen && follows && std::fabs(f - REST_SWELL) < SWITCH_WINDOW) {
            piece.shownOpen = mOpen;
            if (i == 0) {
                piece.image = mOpen ? mCapOpen : mCapClosed;
            }
        }
        piece.swell = piece.shownOpen ? f : REST_SWELL;
        if (i == 0) {
            piece.swell *= CAP_SWELL_FACTOR;
        }
    }
    return false;
}

void Pipe::draw(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    if (camera == nullptr) {
        return;
    }
    float k = camera->getScale();
    // Straight pieces first, then the cap and the bends over their joints.
    for (int pass = 0; pass < 2; ++pass) {
        bool rigid = pass == 1;
        for (const Piece& piece : mPieces) {
            if (piece.rigid != rigid || piece.image == nullptr) {
                continue;
            }
            TeskLib::Vector2 s = camera->worldToScreen(piece.position, 0.0f);
            graphics->pushTransform();
            if (rigid) {
                graphics->preScale(piece.swell * piece.scale.x * k,
                                   piece.swell * piece.scale.y * k);
            } else {
                // Stretched along its own axis to its length; only the thickness swells.
                graphics->preScale(k * piece.scale.x, k * piece.scale.y);
                graphics->preScale(1.0f, piece.swell);
            }
            // Rotation follows scaling so that stretch and thickness stay tied to the image's own
            // axes, also for a vertical piece turned by PI/2.
            graphics->preRotate(piece.rotation);
            graphics->preTranslate(s.x, s.y);
            graphics->drawImage(piece.image);
            graphics->popTransform();
        }
    }
}

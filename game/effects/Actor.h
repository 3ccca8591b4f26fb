#pragma once
// Actor: one image or one line of text of a cut-scene, moved, scaled, turned, tinted and faded
// by its own keyframe animation over the movie's clock.
//
// Rules of use:
// - Made on a checked actor record of a MovieFile, which outlives it (movies hold the file).
// - init() makes the template's image or label; clone() makes a copy's actor, replacing "$NAME"
//   texts and image ids from the caller's substitutions (texts also from the string tables).
// - Image and font ids come from the file and may name anything: an actor whose image is
//   unknown, not loaded (its group is not), or a "$" id nothing replaced, or whose font is not
//   usable (ResourceManager::findUsableFont), is skipped when drawn, with one WARNING line; it
//   never draws anything else in its place.
#include "engine/core/UString.h"
#include "game/effects/MovieFile.h"

#include <map>
#include <memory>
#include <string>

namespace Tesk {
class Graphics;
class Image;
} // namespace Tesk
class ImageAnimation;
class LabelGizmo;

// Variable name (without the "$") -> the text (or, for image actors, the image id) it stands for.
using MovieSubstitutions = std::map<std::string, Tesk::UString>;

class Actor {
public:
    Actor(const MovieFile::ActorRecord* record, std::shared_ptr<const AnimationRecord> animation);
    virtual ~Actor();
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    void init();
    Actor* clone(const MovieSubstitutions* substitutions) const;
    // At movie time t (the animation's own time, start 0), scaled and moved into the game's
    // design area.
    void draw(Tesk::Graphics* graphics, float t, float scale, float x, float y);

    ImageAnimation* getAnimation() const { return mAnimation; }
    // Deletes the previous animation.
    void setAnimation(ImageAnimation* animation);
    // The image's width or the label's widest line; 0 without either.
    float getWidth() const;
    const MovieFile::ActorRecord* getRecord() const { return mRecord; }
    Tesk::Image* getImage() const { return mImage; }
    LabelGizmo* getLabel() const { return mLabel; }

private:
    LabelGizmo* makeLabel(const Tesk::UString& text) const;
    // One WARNING per actor when it cannot be drawn.
    void warnOnce(const char* what);

    const MovieFile::ActorRecord* mRecord;
    Tesk::Image* mImage = nullptr;
    std::string mImageId;
    LabelGizmo* mLabel = nullptr;
    ImageAnimation* mAnimation;
    bool mWarned = false;
};

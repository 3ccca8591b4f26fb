#pragma once
// The readable source of keyframe animations and cut-scenes, read from XML.
//
// An animation is a list of tracks, each a list of keys at times in seconds:
//   <animation>
//     <track type="scale">      <key time="0" x="1" y="1"/> <key time="0.5" x="2" y="2"/> </track>
//     <track type="rotate">     <key time="0" angle="350"/> <key time="1" angle="10"/>   </track>
//     <track type="translate">  <key time="0" x="0" y="0" interpolation="hold"/> ...     </track>
//     <track type="alpha">      <key time="0" alpha="0"/> <key time="0.3" alpha="255"/>   </track>
//     <track type="color">      <key time="0" color="255,128,64"/> ...                   </track>
//     <track type="sound">      <key time="0.2" sound="SOUND_GLOBAL_POP"/>               </track>
//   </animation>
// Transform tracks (scale, rotate, translate) apply in the order written and each needs a key
// at the animation's first time; alpha, colour and sound appear at most once. Keys interpolate
// linearly towards the next key of their track unless interpolation="hold". A key with
// ease="in", "out" or "inout" is reached from the linear key before it along that curve: the
// compiler adds the keys between (the record itself only knows hold and linear). The frames of
// the record are the distinct key times of all tracks.
//
// A movie is a list of actors, each an image or a text with the tracks of its animation:
//   <movie>
//     <actor type="image" image="IMAGE_MOVIE_X" maxwidth="0"> <track .../> </actor>
//     <actor type="text" font="FONT_X" text="$LEVEL_NAME" wrap="300" align="1"> ... </actor>
//   </movie>
#include <cstdint>
#include <string>
#include <vector>

class TiXmlElement;

struct KeySource {
    float time = 0;
    float x = 0;
    float y = 0;
    float angle = 0;
    int32_t alpha = 255;
    uint32_t color = 0xFFFFFF;
    std::string sound;
    bool linear = true;
};

struct TrackSource {
    enum Kind { SCALE = 0, ROTATE = 1, TRANSLATE = 2, ALPHA, COLOR, SOUND };
    Kind kind = SCALE;
    std::vector<KeySource> keys; // ascending times
};

struct AnimationSource {
    std::vector<TrackSource> transforms;
    TrackSource alpha{TrackSource::ALPHA, {}};
    TrackSource color{TrackSource::COLOR, {}};
    TrackSource sound{TrackSource::SOUND, {}};
    std::vector<float> frameTimes; // distinct key times, ascending

    // Fills the source from the children of an <animation> or <actor> element; false with the
    // reason in *error.
    bool read(const TiXmlElement* element, std::string* error);
};

struct ActorSource {
    int32_t type = 0; // 0 image, 1 text
    std::string image;
    std::string text;
    std::string font;
    float maxWidth = 0;
    float wrapWidth = 0;
    int32_t alignment = 0;
    AnimationSource animation;
};

struct MovieSource {
    std::vector<ActorSource> actors;
    bool read(const TiXmlElement* element, std::string* error);
};

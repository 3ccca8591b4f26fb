#pragma once
// Renders a sound description (".snd") into floating-point samples.
//
// The description gives "length" (seconds) and optionally "seed", "channels" (1 or 2), "loop"
// (yes: what sounds past the end is folded back onto the start, and tones, vibrato and tremolo
// that last the whole sound are tuned to whole cycles of it, so the loop has no seam),
// "normalize" (peak level) and "quality" (Vorbis, -0.1 to 1), then layers, mixed in order:
//   tone   one oscillator note: wave, freq (and "to" for a glide), envelope, vibrato, FM, filter
//   noise  filtered noise with an envelope: clicks, whooshes, hiss, suction
//   seq    notes in steps ("notes=C4,E4+G4,-,A3"), each a tone with the line's settings
//   echo   a feedback delay over everything mixed so far
// Everything is computed in double precision from a seeded generator, so the same description
// gives the same samples. Triangle, square and saw are band-limited (no partial above 0.45 of
// the sample rate), so high notes do not alias. Errors throw DescriptionError naming the file
// and the line.
#include "DescriptionLine.h"

#include <string>
#include <vector>

namespace Synth {

struct Rendered {
    int channels = 1;
    int rate = 44100;
    double quality = 0.4;
    bool loop = false;
    int normalizeLine = 0;      // the line of "normalize", 0 when the description has none
    std::vector<float> samples; // interleaved, -1..1
};

Rendered render(const std::string& path);
// `text` is a whole description; `name` stands for its file in errors.
Rendered renderText(const std::string& name, const std::string& text);
Rendered render(const std::string& path, const std::vector<DescriptionLine>& lines);

} // namespace Synth

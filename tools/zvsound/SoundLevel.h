#pragma once
// How loud a sound is, measured the one way the tool levels sounds and the tests check them:
// the sample peak, and the loudest momentary RMS (all channels together, over a window of
// WINDOW seconds, or the whole sound when it is shorter). The momentary RMS does not depend on
// how long a short sound's quiet tail is, and for music it follows its loudest passage.
#include <cstddef>
#include <vector>

namespace SoundLevel {

const double WINDOW = 0.4; // seconds

struct Level {
    double peak = 0; // linear, 0..1
    double rms = 0;  // linear
    double peakDb() const;
    double rmsDb() const;
};

// `samples` interleaved.
Level measure(const float* samples, size_t count, int channels, int rate);

double toDb(double linear);
double fromDb(double db);

} // namespace SoundLevel

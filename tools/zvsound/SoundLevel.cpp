/*
 * Measures the sample peak and the loudest windowed RMS of interleaved samples, and converts
 * between linear values and decibels. measure() works on linear values throughout; Level converts
 * them only when asked.
 */
#include "SoundLevel.h"

#include <algorithm>
#include <cmath>

namespace SoundLevel {

double toDb(double linear) {
    // The floor keeps log10 away from zero, so silence reads as -180 dB.
    return 20.0 * std::log10(std::max(linear, 1e-9));
}
double fromDb(double db) {
    return std::pow(10.0, db / 20.0);
}
double Level::peakDb() const {
    return toDb(peak);
}
double Level::rmsDb() const {
    return toDb(rms);
}

Level measure(const float* samples, size_t count, int channels, int rate) {
    Level level;
    // Without one whole frame the level stays at zero; the code below relies on at least one
    // frame.
    if (channels < 1 || count < static_cast<size_t>(channels))
        return level;
    const size_t frames = count / channels;
    for (size_t i = 0; i < frames * channels; ++i)
        level.peak = std::max(level.peak, static_cast<double>(std::abs(samples[i])));
    // At 44100 Hz the window is 17640 frames; a shorter sound uses its own length, so at least one
    // full window exists.
    const size_t window =
        std::clamp<size_t>(static_cast<size_t>(std::llround(WINDOW * rate)), 1, frames);
    // A running sum of the frames' mean squares over the window.
    std::vector<double> energy(frames);
    for (size_t f = 0; f < frames; ++f) {
        double e = 0;
        for (int c = 0; c < channels; ++c) {
            const double s = samples[f * channels + c];
            e += s * s;
        }
        energy[f] = e / channels;
    }
    double sum = 0, loudest = 0;
    for (size_t f = 0; f < frames; ++f) {
        sum += energy[f];
        // The frame that has just left the window is taken off, which spares summing the window
        // anew at each step.
        if (f >= window)
            sum -= energy[f - window];
        // Sums count only once the window is full, so the first frames are not averaged over too
        // long a span.
        if (f + 1 >= window)
            loudest = std::max(loudest, sum);
    }
    level.rms = std::sqrt(std::max(loudest, 0.0) / window);
    return level;
}

} // namespace SoundLevel

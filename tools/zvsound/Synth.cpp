/*
 * Renders a text description of a sound into float samples at 44100 Hz. render() reads the
 * settings of the whole sound, then works through the layers in order: readVoice() turns a line
 * into a Voice, tuneForLoop() may adjust it, and renderVoice() adds it to a shared mix. An echo
 * works on the mix as it stands, so it affects the layers above it and not those below. The random
 * generator and the wave tables are shared by the voices, so moving a noise layer changes which
 * random values it gets. At the end the tail is folded back or cut off, and the result is scaled
 * to its peak.
 */
#include "Synth.h"

#include "Description.h"
#include "DescriptionError.h"
#include "SeededRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace {

const double PI = 3.14159265358979323846;
const int RATE = 44100;
const double MAX_LENGTH = 120.0;
const double TAIL = 4.0; // seconds rendered past the end, folded back for loops

using Random = SeededRandom;

// Zero-delay-feedback state-variable filter: stable at any cutoff.
class Filter {
public:
    enum Kind { NONE, LOWPASS, HIGHPASS, BANDPASS };
    Kind kind = NONE;
    // Runs one sample through the filter. The two integrator states carry over between calls, so
    // each voice needs its own Filter and must pass its samples in order.
    double process(double in, double cutoff, double q) {
        if (kind == NONE)
            return in;
        // The coefficients are worked out anew only when the cutoff or q changes, because tan() is
        // expensive.
        if (cutoff != mCutoff || q != mQ) {
            mCutoff = cutoff;
            mQ = q;
            // tan() grows without bound towards half the sample rate, so the cutoff stops at 0.45
            // of the rate: 20000 Hz acts as 19845 Hz.
            const double g = std::tan(PI * std::clamp(cutoff, 10.0, RATE * 0.45) / RATE);
            mK = 1.0 / q;
            mA1 = 1.0 / (1.0 + g * (g + mK));
            mA2 = g * mA1;
            mA3 = g * mA2;
        }
        const double k = mK, a1 = mA1, a2 = mA2, a3 = mA3;
        const double v3 = in - mIc2;
        // v1 is the band-pass output and v2 the low-pass one; the high-pass is what remains of the
        // input without them.
        const double v1 = a1 * mIc1 + a2 * v3;
        const double v2 = mIc2 + a2 * mIc1 + a3 * v3;
        mIc1 = 2 * v1 - mIc1;
        mIc2 = 2 * v2 - mIc2;
        if (kind == LOWPASS)
            return v2;
        // The factor k brings the gain at the cutoff to 1 whatever q is.
        if (kind == BANDPASS)
            return v1 * k;
        return in - k * v1 - v2;
    }

private:
    double mIc1 = 0, mIc2 = 0;
    // The -1 values match no real setting, so the first call works out the coefficients.
    double mCutoff = -1, mQ = -1, mK = 0, mA1 = 0, mA2 = 0, mA3 = 0;
};

// The settings of one layer or one note: times in seconds, frequencies in Hz, fmRatio as a
// multiple of freq. Zero switches off attack, decay, release, vibrato, tremolo and fm.
struct Voice {
    std::string wave = "sine";
    double start = 0, length = 0;
    double freq = 440, freqTo = 440;
    double amp = 0.5;
    double attack = 0.005, decay = 0, sustain = 1, release = 0.02;
    double vibrato = 0, vibratoDepth = 0;
    double tremolo = 0, tremoloDepth = 0;
    double fmRatio = 0, fmDepth = 0;
    double pan = 0;
    Filter::Kind filter = Filter::NONE;
    double cutoff = 1000, cutoffTo = 1000, q = 0.707;
    std::string noiseColour = "white";
};

enum class Wave { SINE, TRIANGLE, SQUARE, SAW, NOISE };

// A name not listed here gives a sine; the callers restrict the names beforehand.
Wave waveNamed(const std::string& name) {
    return name == "triangle" ? Wave::TRIANGLE
           : name == "square" ? Wave::SQUARE
           : name == "saw"    ? Wave::SAW
           : name == "noise"  ? Wave::NOISE
                              : Wave::SINE;
}

// Band-limited single cycles of the triangle, square and saw: each sums only the harmonics
// that stay below HIGHEST_PARTIAL at the pitch played, so no partial folds back from above
// Nyquist as an inharmonic whine. A table holds a harmonic count from a ladder of about three
// steps an octave; a note reads the richest table whose top partial fits, and the table is long
// enough that its linear interpolation adds no audible images (below -90 dB).
class WaveTables {
public:
    // Being a power of two lets "& (SIZE - 1)" wrap an index around the cycle.
    static const int SIZE = 4096; // a power of two; resolves up to SIZE / 4 harmonics cleanly
    static const int MOST_HARMONICS = SIZE / 4;
    static constexpr double HIGHEST_PARTIAL = RATE * 0.45;

    // sin(2 pi cycles), from the table (linear interpolation: error below 1e-6).
    double sine(double cycles) {
        if (mSine.empty())
            fillSine();
        // floor() also wraps negative positions, which phase modulation produces: -0.25 becomes
        // 0.75, entry 3072.
        const double x = (cycles - std::floor(cycles)) * SIZE;
        const int i = static_cast<int>(x);
        const double frac = x - i;
        // Both indexes are masked: the neighbour of the last entry is the first, and a tiny
        // negative input can round up to a full cycle.
        return mSine[i & (SIZE - 1)] * (1 - frac) + mSine[(i + 1) & (SIZE - 1)] * frac;
    }

    // `phase` must lie within one cycle, from 0 to 1; `freq` only chooses how many harmonics the
    // table holds.
    double sample(Wave wave, double phase, double freq) {
        const std::vector<float>& t = table(wave, harmonicsFor(freq));
        const double x = phase * SIZE;
        const int i = static_cast<int>(x);
        const double frac = x - i;
        return t[i & (SIZE - 1)] * (1 - frac) + t[(i + 1) & (SIZE - 1)] * frac;
    }

private:
    static int harmonicsFor(double freq) {
        // At 440 Hz, 19845 / 440 allows 45 harmonics; the ladder goes 27, 33, 41, 51, so the table
        // with 41 is taken. The lower bound of 1 Hz avoids dividing by zero.
        const double fit = HIGHEST_PARTIAL / std::max(std::abs(freq), 1.0);
        // The fundamental is kept even when the pitch lies above the limit.
        int best = 1;
        for (int step = 1; step <= MOST_HARMONICS;) {
            if (step > fit)
                break;
            best = step;
            // 1, 2, 3, ... 8, then a quarter more each step: 10, 12, 15, 18, 22, 27 ...
            step += step < 8 ? 1 : step / 4;
        }
        return best;
    }

    // Builds a table on first use and keeps it. The reference stays valid while others are added,
    // because a std::map does not move its elements.
    const std::vector<float>& table(Wave wave, int harmonics) {
        // Harmonic counts stay below MOST_HARMONICS + 1, so two waves never share a key.
        const int key = static_cast<int>(wave) * (MOST_HARMONICS + 1) + harmonics;
        auto found = mTables.find(key);
        if (found != mTables.end())
            return found->second;
        if (mSine.empty())
            fillSine();
        std::vector<double> sum(SIZE, 0.0);
        for (int k = 1; k <= harmonics; ++k) {
            double gain = 0;
            int shift = 0; // quarter-cycle offset: a cosine for the triangle
            if (wave == Wave::SAW) {
                gain = -2 / (PI * k); // rising ramp from -1 to 1
            } else if (k % 2 == 1 && wave == Wave::SQUARE) {
                gain = 4 / (PI * k);
            } else if (k % 2 == 1) {
                gain = -8 / (PI * PI * k * k); // triangle: -1 at the start, 1 half-way
                shift = SIZE / 4;
            }
            // Square and triangle have odd harmonics only; the gain stays 0 for the even ones.
            if (gain == 0)
                continue;
            // Harmonic k steps through the sine k entries at a time and wraps: for k = 3, entry
            // 2000 reads 6000 & 4095 = 1904.
            for (int i = 0; i < SIZE; ++i)
                sum[i] += gain * mSine[(static_cast<int64_t>(k) * i + shift) & (SIZE - 1)];
        }
        std::vector<float>& out = mTables[key];
        out.assign(sum.begin(), sum.end());
        return out;
    }

    void fillSine() {
        mSine.resize(SIZE);
        for (int i = 0; i < SIZE; ++i)
            mSine[i] = std::sin(2 * PI * i / SIZE);
    }

    std::vector<double> mSine;
    std::map<int, std::vector<float>> mTables;
};

// The per-sample work avoids transcendental functions: sines come from a table, glides, sweeps
// and exponential decays advance by a constant factor per sample. The i386 build runs this tool
// under an emulator, where every sin, exp or pow costs dearly and a minute of music adds up.
void renderVoice(const Voice& v, Random& random, WaveTables& tables, int channels,
                 std::vector<double>& mix) {
    const Wave wave = waveNamed(v.wave);
    const int colour = v.noiseColour == "brown" ? 2 : v.noiseColour == "pink" ? 1 : 0;
    const size_t frames = mix.size() / channels;
    const size_t first = static_cast<size_t>(std::llround(v.start * RATE));
    const size_t count = static_cast<size_t>(std::llround(v.length * RATE));
    // A fresh filter for each voice, so that nothing rings on from the one before.
    Filter filter;
    filter.kind = v.filter;
    double phase = 0, brown = 0, pinkState[3] = {0, 0, 0};
    double vibratoPhase = 0, tremoloPhase = 0;
    // In stereo the scale makes a centred voice come out at 1 on both sides, since cos(PI / 4)
    // times the square root of 2 is 1. Full left gives about 1.41 and 0, which keeps the total
    // power the same.
    const double panScale = channels == 1 ? 1.0 : std::sqrt(2.0);
    const double left = std::cos((v.pan + 1) * PI / 4) * panScale;
    const double right = std::sin((v.pan + 1) * PI / 4) * panScale;
    const double perSample = v.length > 0 ? 1.0 / (v.length * RATE) : 0;
    // Multiplied in once per sample, this reaches freqTo at the end of the voice. The glide is
    // even in pitch: from 440 to 880 Hz it passes 622 Hz half-way. The frequency must not be zero.
    const double glide = std::pow(v.freqTo / v.freq, perSample);
    // A sweeping filter is retuned every SWEEP_STEP samples: its tan() is the dearest step.
    const int SWEEP_STEP = 32;
    // One factor covers a whole step of samples, so the sweep still arrives at cutoffTo at the
    // end.
    const double sweep = std::pow(v.cutoffTo / v.cutoff, perSample * SWEEP_STEP);
    const size_t attackEnd = static_cast<size_t>(std::ceil(v.attack * RATE));
    // `decay` is a time constant: after that many seconds the part above the sustain level has
    // fallen to about 0.37.
    const double fall = v.decay > 0 ? std::exp(-1.0 / (v.decay * RATE)) : 1.0;
    double freq = v.freq, cutoff = v.cutoff;
    // exp(-(t - attack) / decay) at the first sample after the attack, then times `fall`.
    double decayed =
        v.decay > 0 ? std::exp(-(static_cast<double>(attackEnd) / RATE - v.attack) / v.decay) : 1;
    // Notes and layers may reach beyond the mix; the second condition cuts them off at its end.
    for (size_t i = 0; i < count && first + i < frames; ++i) {
        double env = 1.0;
        // The attack rises in a straight line from 0, so the first sample is silent.
        if (i < attackEnd && v.attack > 0) {
            env = std::min(1.0, static_cast<double>(i) / RATE / v.attack);
        } else if (v.decay > 0) {
            // Falls from 1 towards the sustain level. Without a decay this branch is skipped and
            // the envelope stays at 1, whatever sustain says.
            env = v.sustain + (1.0 - v.sustain) * decayed;
            decayed *= fall;
        }
        // The release lies inside the length and is counted back from the end: 0.02 s covers the
        // last 882 samples. It multiplies the envelope, so it also works on a note still in its
        // attack or decay.
        const double untilEnd = static_cast<double>(count - i) / RATE;
        if (v.release > 0 && untilEnd < v.release)
            env *= untilEnd / v.release;
        double sample;
        if (wave == Wave::NOISE) {
            const double white = random.signedUnit();
            if (colour == 2) {
                // Brown noise sums up the white noise; the factor 0.995 leaks a little each time
                // so that the sum does not drift away, and the clamp bounds it.
                brown = std::clamp(brown * 0.995 + white * 0.06, -1.0, 1.0);
                sample = brown * 2.5;
            } else if (colour == 1) {
                // Three smoothing filters of different speed, added to some plain white noise,
                // approximate the slope of pink noise, 3 dB less per octave.
                pinkState[0] = 0.99765 * pinkState[0] + white * 0.0990460;
                pinkState[1] = 0.96300 * pinkState[1] + white * 0.2965164;
                pinkState[2] = 0.57000 * pinkState[2] + white * 1.0526913;
                sample = (pinkState[0] + pinkState[1] + pinkState[2] + white * 0.1848) * 0.25;
            } else {
                sample = white;
            }
        } else {
            // Vibrato bends this copy, so that the glide in `freq` goes on undisturbed.
            double f = freq;
            freq *= glide;
            if (v.vibrato > 0) {
                f *= 1 + v.vibratoDepth * tables.sine(vibratoPhase);
                vibratoPhase += v.vibrato / RATE;
                vibratoPhase -= std::floor(vibratoPhase);
            }
            if (v.fmRatio > 0) {
                const double modulator = tables.sine(phase * v.fmRatio);
                // The depth is in radians, hence the division to get cycles. The envelope scales
                // it too, so the tone loses its overtones as it fades.
                sample = tables.sine(phase + v.fmDepth * env * modulator / (2 * PI));
            } else {
                // The table is picked by the bent pitch, so its harmonics stay below the limit
                // during vibrato and glides.
                sample = wave == Wave::SINE ? tables.sine(phase) : tables.sample(wave, phase, f);
            }
            phase += f / RATE;
            // Keeps the phase within one cycle, as sample() requires.
            phase -= std::floor(phase);
        }
        // The filter comes before the envelope, so its ringing fades out with the voice.
        sample = filter.process(sample, cutoff, v.q);
        if (i % SWEEP_STEP == SWEEP_STEP - 1)
            cutoff *= sweep;
        if (v.tremolo > 0) {
            // The gain swings between 1 and 1 - tremoloDepth: a depth of 0.5 moves it between 1
            // and 0.5, never above the voice's own level.
            sample *= 1 - v.tremoloDepth * 0.5 * (1 + tables.sine(tremoloPhase));
            tremoloPhase += v.tremolo / RATE;
            tremoloPhase -= std::floor(tremoloPhase);
        }
        sample *= env * v.amp;
        if (channels == 1) {
            mix[first + i] += sample;
        } else {
            mix[(first + i) * 2] += sample * left;
            mix[(first + i) * 2 + 1] += sample * right;
        }
    }
}

// Note names: C4 is middle C (261.63 Hz), A4 440 Hz; sharps with "#", flats with "b".
bool noteFrequency(const std::string& name, double& out) {
    static const int offsets[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    // Two characters at least, so that name[1] below exists.
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        return false;
    int semitone = offsets[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    // Exactly one digit must be left, so "C#" and "C10" are refused.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8')
        return false;
    const int octave = name[i] - '0';
    // A4 gives 5 * 12 + 9 = 69 and so 440 Hz. Cb4 gives 59, the same as B3, without a special
    // case.
    const int midi = (octave + 1) * 12 + semitone;
    out = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

// In a loop, whatever lasts the whole sound is tuned to whole cycles of it (tone, vibrato,
// tremolo), so the end meets the start without a click.
double wholeCycles(double hz, double seconds) {
    // 440.3 Hz over 2 s makes 880.6 cycles, rounded to 881, so 440.5 Hz. Below half a cycle the
    // rounding gives 0 and the frequency stays as it was.
    const double cycles = std::round(hz * seconds);
    return cycles >= 1 ? cycles / seconds : hz;
}

void tuneForLoop(Voice& v, double soundLength) {
    // A voice that starts late or stops early does not cross the seam at full length, so its pitch
    // is left alone.
    if (v.start > 0 || v.length < soundLength)
        return;
    // A gliding tone has no single frequency to tune and keeps its own.
    if (v.freq == v.freqTo)
        v.freq = v.freqTo = wholeCycles(v.freq, soundLength);
    // The modulator's frequency, freq times fmRatio, is what gets rounded, so freq must have been
    // tuned first.
    if (v.fmRatio > 0)
        v.fmRatio = wholeCycles(v.freq * v.fmRatio, soundLength) / v.freq;
    v.vibrato = v.vibrato > 0 ? wholeCycles(v.vibrato, soundLength) : 0;
    v.tremolo = v.tremolo > 0 ? wholeCycles(v.tremolo, soundLength) : 0;
}

Voice readVoice(const DescriptionLine& line, const std::string& wave, double soundLength) {
    Voice v;
    v.wave = wave;
    v.start = line.number("start", 0, soundLength, 0);
    // By default a layer lasts to the end of the sound. A given length may run past it, into the
    // tail.
    v.length = line.number("len", 0.001, MAX_LENGTH, soundLength - v.start);
    // A start equal to the sound's length leaves a default length of 0, which ends here.
    if (v.length <= 0)
        line.fail("the layer starts at the end of the sound");
    if (wave != "noise") {
        // A seq takes its pitches from its notes, so it needs no freq.
        if (line.command() != "seq")
            v.freq = line.number("freq", 1, 20000);
        v.freqTo = line.number("to", 1, 20000, v.freq);
    } else {
        v.noiseColour = line.choice("colour", {"white", "pink", "brown"}, "white");
    }
    v.amp = line.number("amp", 0, 4, 0.5);
    v.attack = line.number("attack", 0, MAX_LENGTH, 0.005);
    v.decay = line.number("decay", 0, MAX_LENGTH, 0);
    // With a decay the voice falls to silence unless told otherwise; without one it holds its
    // level.
    v.sustain = line.number("sustain", 0, 1, v.decay > 0 ? 0 : 1);
    v.release = line.number("release", 0, MAX_LENGTH, 0.02);
    v.vibrato = line.number("vibrato", 0, 100, 0);
    v.vibratoDepth = line.number("vibdepth", 0, 1, 0.01);
    v.tremolo = line.number("tremolo", 0, 100, 0);
    v.tremoloDepth = line.number("tremdepth", 0, 1, 0.5);
    // Only a sine can be frequency modulated. For noise the values are set to 0, and the other
    // waves keep the 0 ratio from Voice.
    if (wave == "sine" || wave == "noise") {
        v.fmRatio = wave == "sine" ? line.number("fm", 0, 32, 0) : 0;
        v.fmDepth = wave == "sine" ? line.number("fmdepth", 0, 32, 1) : 0;
    }
    v.pan = line.number("pan", -1, 1, 0);
    const std::string filter =
        line.choice("filter", {"none", "lowpass", "highpass", "bandpass"}, "none");
    v.filter = filter == "lowpass"    ? Filter::LOWPASS
               : filter == "highpass" ? Filter::HIGHPASS
               : filter == "bandpass" ? Filter::BANDPASS
                                      : Filter::NONE;
    // The cutoff has no default, so it is asked for only when a filter is chosen.
    if (v.filter != Filter::NONE) {
        v.cutoff = line.number("cutoff", 10, 20000);
        v.cutoffTo = line.number("cutoffto", 10, 20000, v.cutoff);
        v.q = line.number("q", 0.1, 40, 0.707);
    }
    return v;
}

} // namespace

namespace Synth {

Rendered render(const std::string& path) {
    return render(path, Description::read(path));
}

Rendered renderText(const std::string& name, const std::string& text) {
    return render(name, Description::parse(name, text));
}

Rendered render(const std::string& path, const std::vector<DescriptionLine>& lines) {
    if (lines.empty() || lines.front().command() != "length")
        throw DescriptionError(path + ":" + std::to_string(lines.empty() ? 1 : lines[0].line()) +
                               ": the description must start with \"length SECONDS\"");
    const double length = lines.front().wordNumber(0, "length", 0.01, MAX_LENGTH);
    lines.front().finish(1);
    Rendered out;
    uint64_t seed = 1;
    bool loop = false;
    // About -1 dB below full scale.
    double normalize = 0.89;
    size_t next = 1;
    // Settings of the whole sound come before the layers.
    for (; next < lines.size(); ++next) {
        const DescriptionLine& line = lines[next];
        const std::string& c = line.command();
        if (c == "seed") {
            seed = static_cast<uint64_t>(line.wordNumber(0, "seed", 0, 1e9));
        } else if (c == "channels") {
            out.channels = static_cast<int>(line.wordNumber(0, "channels", 1, 2));
        } else if (c == "loop") {
            if (line.words().empty() || (line.words()[0] != "yes" && line.words()[0] != "no"))
                line.fail("say \"loop yes\" or \"loop no\"");
            loop = line.words()[0] == "yes";
        } else if (c == "normalize") {
            normalize = line.wordNumber(0, "peak", 0.01, 1);
            out.normalizeLine = line.line();
        } else if (c == "quality") {
            out.quality = line.wordNumber(0, "quality", -0.1, 1);
        } else {
            // The first line that is not a setting ends this loop; `next` stays on it, so the
            // layer loop starts with that line.
            break;
        }
        line.finish(1);
    }
    out.loop = loop;
    const int channels = out.channels;
    // The tail is rendered for every sound, looping or not: 10 s give 14 * 44100 = 617400 frames.
    // Echoes and late notes need the room.
    const size_t frames = static_cast<size_t>(std::llround((length + TAIL) * RATE));
    std::vector<double> mix(frames * channels, 0.0);
    Random random(seed * 0x9e3779b97f4a7c15ULL + 12345);
    WaveTables tables;
    for (; next < lines.size(); ++next) {
        const DescriptionLine& line = lines[next];
        const std::string& c = line.command();
        if (c == "tone") {
            const std::string wave =
                line.choice("wave", {"sine", "triangle", "square", "saw"}, "sine");
            Voice v = readVoice(line, wave, length);
            line.finish();
            // Comes after reading, when start and length are known, and before rendering, which
            // fixes the frequencies.
            if (loop)
                tuneForLoop(v, length);
            renderVoice(v, random, tables, channels, mix);
        } else if (c == "noise") {
            Voice v = readVoice(line, "noise", length);
            line.finish();
            if (loop)
                tuneForLoop(v, length);
            renderVoice(v, random, tables, channels, mix);
        } else if (c == "seq") {
            const std::string wave =
                line.choice("wave", {"sine", "triangle", "square", "saw"}, "sine");
            const double step = line.number("step", 0.01, MAX_LENGTH);
            const std::string notes = line.text("notes");
            Voice v = readVoice(line, wave, length);
            const double noteLength = line.number("notelen", 0.001, MAX_LENGTH, step);
            line.finish();
            // Where the first note starts; the others are counted from here.
            const double start = v.start;
            size_t begin = 0, index = 0;
            // Using <= lets an empty last piece through, so that a trailing comma is reported as a
            // bad note instead of being ignored.
            while (begin <= notes.size()) {
                size_t end = notes.find(',', begin);
                if (end == std::string::npos)
                    end = notes.size();
                const std::string chord = notes.substr(begin, end - begin);
                size_t cb = 0;
                // Notes joined by "+" sound together, each at the full amp. "-" is a rest: the
                // loop is skipped, yet the index below still moves on.
                while (chord != "-" && cb <= chord.size()) {
                    size_t ce = chord.find('+', cb);
                    if (ce == std::string::npos)
                        ce = chord.size();
                    const std::string name = chord.substr(cb, ce - cb);
                    double f = 0;
                    if (!noteFrequency(name, f))
                        line.fail("\"" + name + "\" is not a note (like C4, F#3, Bb5 or -)");
                    Voice note = v;
                    note.freq = note.freqTo = f;
                    // Multiplying instead of adding up step by step keeps rounding errors from
                    // growing: with a step of 0.25, index 3 starts 0.75 s after the first.
                    note.start = start + step * index;
                    // May be longer than the step; the notes then overlap in the mix.
                    note.length = noteLength;
                    renderVoice(note, random, tables, channels, mix);
                    cb = ce + 1;
                }
                ++index;
                begin = end + 1;
            }
        } else if (c == "echo") {
            const double delay = line.number("delay", 0.005, 4);
            const double feedback = line.number("feedback", 0, 0.95, 0.4);
            const double wet = line.number("mix", 0, 1, 0.3);
            line.finish();
            const size_t d = static_cast<size_t>(std::llround(delay * RATE));
            // The repeats are gathered apart from the mix, so that the loop reads the dry sound
            // plus earlier repeats and `wet` is applied once.
            std::vector<double> echo(mix.size(), 0.0);
            // The delay is at least 221 frames, so echo[i - d] is finished when it is read. With
            // feedback 0.4 and mix 0.3 the repeats come at 0.12, 0.048 and so on of the sound.
            for (size_t i = d; i < frames; ++i) {
                for (int ch = 0; ch < channels; ++ch) {
                    // In stereo the echo bounces from side to side.
                    const int from = channels == 2 ? 1 - ch : ch;
                    echo[i * channels + ch] =
                        (mix[(i - d) * channels + from] + echo[(i - d) * channels + from]) *
                        feedback;
                }
            }
            for (size_t i = 0; i < mix.size(); ++i)
                mix[i] += echo[i] * wet;
        } else if (c == "seed" || c == "channels" || c == "loop" || c == "normalize" ||
                   c == "quality" || c == "length") {
            // The mix already has its size and channel count by now, so a late setting is refused.
            line.fail("settings of the whole sound come before the first layer");
        } else {
            line.fail("unknown layer \"" + c + "\" (tone, noise, seq, echo)");
        }
    }
    const size_t keep = static_cast<size_t>(std::llround(length * RATE));
    // With a 1 s loop, frame 100000 lands on 100000 - 2 * 44100 = 11800. Reads lie at or past
    // `keep` and writes before it, so nothing is folded twice.
    if (loop) {
        // Fold the tail onto the start, as often as it wraps.
        for (size_t i = keep; i < frames; ++i) {
            for (int ch = 0; ch < channels; ++ch)
                mix[(i % keep) * channels + ch] += mix[i * channels + ch];
        }
    } else {
        // A few milliseconds of fade at the cut so that nothing clicks.
        const size_t fade = std::min<size_t>(keep, RATE / 200);
        // Counts backwards from the cut: the last frame is multiplied by 0, the one before by
        // 1/220, and so on over 220 frames, about 5 ms.
        for (size_t i = 0; i < fade; ++i) {
            for (int ch = 0; ch < channels; ++ch)
                mix[(keep - 1 - i) * channels + ch] *= static_cast<double>(i) / fade;
        }
    }
    // Must come after the fold, which still reads the tail.
    mix.resize(keep * channels);
    double peak = 0;
    for (double s : mix)
        peak = std::max(peak, std::abs(s));
    // A silent mix has no peak to scale by and would divide by zero; no layers at all, or amp=0
    // throughout, end up here.
    if (peak <= 0)
        lines.back().fail("the sound is silent");
    // Brings the largest sample to `normalize`, up or down, over both channels together. The
    // layers' amps therefore set only their balance, and their sum may exceed 1 in the mix.
    const double gain = normalize / peak;
    out.samples.resize(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        out.samples[i] = static_cast<float>(mix[i] * gain);
    return out;
}

} // namespace Synth

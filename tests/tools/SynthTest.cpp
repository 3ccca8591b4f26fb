// The synthesiser and the loudness table as zvsound uses them: band-limited waves, and the
// table's one-role-per-sound rule.
#include "Synth.h"
#include "DescriptionError.h"
#include "LoudnessTable.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const double PI = 3.14159265358979323846;

// Power spectrum of `n` samples (a power of two) under a four-term Blackman-Harris window,
// whose side lobes (-92 dB) leave room to see aliases far below the note.
std::vector<double> spectrum(const std::vector<float>& samples, size_t n) {
    // Copies the first n samples under the window, so the list must hold at least n of them; the
    // test below asserts that before it calls.
    std::vector<std::complex<double>> x(n);
    for (size_t i = 0; i < n; ++i) {
        const double a = 2 * PI * i / n;
        x[i] = samples[i] * (0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) -
                             0.01168 * std::cos(3 * a));
    }
    // Puts the samples in bit-reversed order, which the in-place butterflies below need. j counts
    // upwards with its bits mirrored: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6. The i < j test
    // swaps each pair once; without it the second visit would undo the first.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    // Joins transforms of half the length into ones of length len, doubling until one covers all
    // n. wk steps through the powers of w, starting at 1 for k = 0. A length that is not a power
    // of two would break the halving.
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * PI / len);
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                const std::complex<double> a = x[i + k], b = x[i + k + len / 2] * wk;
                x[i + k] = a + b;
                x[i + k + len / 2] = a - b;
            }
        }
    }
    // The input is real, so the upper half of the spectrum mirrors the lower and is left out.
    // std::norm is the squared magnitude, which is why the test takes 10 * log10 of a ratio rather
    // than 20.
    std::vector<double> power(n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        power[k] = std::norm(x[k]);
    return power;
}

struct AliasCase {
    const char* wave;
    double freq;
};

// A high note's partials above Nyquist would fold back between its harmonics. Everything
// more than a few bins away from a harmonic must stay far below the note.
TEST(Synth, HighNotesDoNotAlias) {
    // The frequencies do not divide the sample rate evenly, so folded partials land between the
    // harmonics, where they can be told apart. For 3951.07 Hz the sixth harmonic, 23706.42 Hz,
    // would fold to 20393.58 Hz, some 638 Hz from the fifth.
    const AliasCase cases[] = {
        {"saw", 3951.07}, {"square", 3951.07}, {"triangle", 3951.07},
        {"saw", 1234.5},  {"square", 2793.8},
    };
    const int rate = 44100;
    const size_t n = 1 << 15;
    for (const AliasCase& c : cases) {
        SCOPED_TRACE(std::string(c.wave) + " " + std::to_string(c.freq));
        const Synth::Rendered sound =
            Synth::renderText("alias.snd", "length 1\ntone wave=" + std::string(c.wave) + " freq=" +
                                               std::to_string(c.freq) + " attack=0 release=0\n");
        ASSERT_GE(sound.samples.size(), n);
        const std::vector<double> power = spectrum(sound.samples, n);
        // About 1.35 Hz a bin, so the 8 bins allowed around a harmonic are roughly 10.8 Hz either
        // way.
        const double binHz = static_cast<double>(rate) / n;
        double harmonic = 0, other = 0;
        // Starts past the lowest bins so that a constant offset, spread by the window, does not
        // count as part of the note.
        for (size_t k = 4; k < power.size(); ++k) {
            const double hz = k * binHz;
            // Distance to the nearest multiple of the note: 8000 Hz against 3951.07 Hz rounds to
            // the second harmonic, 7902.14 Hz, and is 97.86 Hz away, so its power goes to other.
            const double fromHarmonic = std::abs(hz - c.freq * std::round(hz / c.freq));
            (fromHarmonic <= 8 * binHz ? harmonic : other) += power[k];
        }
        // A silent rendering would otherwise divide by zero below.
        ASSERT_GT(harmonic, 0);
        // Both are sums of power, so -60 dB allows everything between the harmonics together one
        // millionth of the harmonics' power.
        EXPECT_LT(10 * std::log10(other / harmonic), -60.0);
    }
}

TEST(LoudnessTable, EverySoundHasExactlyOneRole) {
    const LoudnessTable table =
        LoudnessTable::parse("t.loudness", "role quiet peak=-12 rms=-28\n"
                                           "role loud peak=-1 rms=-10 tolerance=2\n"
                                           "sound res/sounds/global/click quiet\n"
                                           "sound res/sounds/global/pipehit* quiet\n"
                                           "sound res/balls/*/bang loud\n"
                                           "sound res/balls/Kaboom/* quiet\n");
    struct Case {
        const char* sound;
        const char* role; // nullptr: no role, and `error` says why
        const char* error;
    };
    const Case cases[] = {
        {"res/sounds/global/click", "quiet", ""},
        {"res/sounds/global/pipehit11", "quiet", ""},
        {"res/balls/Pod/bang", "loud", ""},
        {"res/sounds/global/clicks", nullptr, "no \"sound\" line"},
        {"res/sounds/global/pipehit/x", nullptr, "no \"sound\" line"}, // "*" stays in its name
        {"res/balls/Kaboom/bang", nullptr, "t.loudness:6: \"res/balls/Kaboom/bang\" matches"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        std::string error;
        const LoudnessTable::Role* role = table.roleOf(c.sound, error);
        if (c.role != nullptr) {
            ASSERT_NE(role, nullptr) << error;
            EXPECT_EQ(role->name, c.role);
        } else {
            EXPECT_EQ(role, nullptr);
            // Only a part of the message is compared, so its remaining wording may change freely.
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(LoudnessTable, BadTablesNameFileAndLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"sound res/x quiet\n", "t:1: sound: no role \"quiet\" above this line"},
        {"role a peak=-3 rms=-20\nrole a peak=-3 rms=-20\n", "t:2: role: the role \"a\" is given"},
        {"role a peak=-20 rms=-3\n", "t:1: role: the RMS target lies above the peak ceiling"},
        {"role a peak=3 rms=-20\n", "t:1: role: \"peak=3\" is outside"},
        {"role a peak=-3 rms=-20 loud=1\n", "t:1: role: unknown setting \"loud\""},
        {"level a\n", "t:1: level: unknown line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Returning normally is the failure here: parse must throw DescriptionError, with a
        // message that holds the file, the line and the reason. Each text breaks one rule, and the
        // repeated role is reported at its second line.
        try {
            LoudnessTable::parse("t", c.text);
            ADD_FAILURE() << "accepted";
        } catch (const DescriptionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

} // namespace

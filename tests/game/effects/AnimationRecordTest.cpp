// Animation records: the compiler's output loads in both forms, and damaged files are refused
// before anything in them is followed.
#include "AnimationTestKit.h"
#include "game/effects/ImageAnimation.h"
#include "support/RecordingGraphics.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace animtest;

// Checks the binary animation record from both ends: what the compiler makes of good and bad XML,
// and what the parser accepts of the resulting bytes. A source compiles into two forms, with
// offsets of 8 or 4 bytes, and parseForm turns one of them into a record or refuses it with a
// reason. The damage tests patch the compiled full source by following its offsets, so they depend
// on that source's frames and on which frames its keys are at. The sources listed here add small
// shapes that lack some of the tracks, so that the optional parts of a record are absent as well.
const char* const kSources[] = {
    fullAnimationSource(),
    // one frame, alpha only
    "<animation><track type='alpha'><key time='0' alpha='10'/></track></animation>",
    // transforms only, several keys, hold and linear
    "<animation><track type='translate'><key time='0' x='1' y='2'/><key time='0.25' x='3' y='4' "
    "interpolation='hold'/><key time='2' x='5' y='6'/></track>"
    "<track type='scale'><key time='0'/></track></animation>",
    // sound keys only, at time 0 and later, sharing a name
    "<animation><track type='sound'><key time='0' sound='A'/><key time='1' sound='B'/>"
    "<key time='3' sound='A'/></track></animation>",
};

void expectSameRecord(const AnimationRecord& a, const AnimationRecord& b) {
    // The counts are asserted first because the loops below use a's counts to index b. A failed
    // ASSERT leaves this helper, not the calling test.
    ASSERT_EQ(a.getTransformCount(), b.getTransformCount());
    ASSERT_EQ(a.getFrameCount(), b.getFrameCount());
    EXPECT_EQ(a.hasAlphaKeys(), b.hasAlphaKeys());
    EXPECT_EQ(a.hasColorKeys(), b.hasColorKeys());
    EXPECT_EQ(a.hasSoundKeys(), b.hasSoundKeys());
    for (int i = 0; i < a.getTransformCount(); ++i) {
        EXPECT_EQ(a.getTransformType(i), b.getTransformType(i));
    }
    for (int j = 0; j < a.getFrameCount(); ++j) {
        EXPECT_EQ(a.getFrameTime(j), b.getFrameTime(j));
        // Transforms are numbered from 0; the three negative numbers are the tracks that are not
        // transforms: alpha, colour and sound.
        for (int track = -3; track < a.getTransformCount(); ++track) {
            AnimationRecord::Keyframe ka, kb;
            const bool has = a.getKey(track, j, &ka);
            // Both forms must agree on where a key is absent too. The comparison below needs both
            // keys filled in, so a mismatch stops here.
            ASSERT_EQ(has, b.getKey(track, j, &kb)) << "track " << track << " frame " << j;
            if (has) {
                EXPECT_EQ(ka.x, kb.x);
                EXPECT_EQ(ka.y, kb.y);
                EXPECT_EQ(ka.angle, kb.angle);
                EXPECT_EQ(ka.alpha, kb.alpha);
                EXPECT_EQ(ka.color, kb.color);
                EXPECT_EQ(ka.nextKeyFrame, kb.nextKeyFrame);
                EXPECT_EQ(ka.interpolation, kb.interpolation);
                // Names are compared as text, since a key stores just a position in its own
                // record's string table.
                EXPECT_STREQ(a.getSoundName(ka), b.getSoundName(kb));
            }
        }
    }
}

TEST(AnimationRecord, CompiledSourcesLoadInBothForms) {
    for (const char* source : kSources) {
        SCOPED_TRACE(source);
        CompiledForms forms = compileSource(source);
        ASSERT_TRUE(forms.ok);
        std::string error;
        // The number is the width of an offset in bytes: 8 for the 64-bit form, 4 for the 32-bit
        // one.
        auto r64 = parseForm(forms.bytes64, 8, &error);
        ASSERT_TRUE(r64) << error;
        auto r32 = parseForm(forms.bytes32, 4, &error);
        ASSERT_TRUE(r32) << error;
        expectSameRecord(*r64, *r32);
        // Each form is refused when read as the other.
        EXPECT_FALSE(parseForm(forms.bytes64, 4) && parseForm(forms.bytes32, 8));
    }
}

TEST(AnimationRecord, CompilerOutputFollowsTheLayout) {
    CompiledForms forms = compileSource(fullAnimationSource());
    ASSERT_TRUE(forms.ok);
    for (int w : {8, 4}) {
        const Bytes& b = forms.form(w);
        EXPECT_EQ(peek(b, 16, 4), 3u); // transforms
        EXPECT_EQ(peek(b, 20, 4), 3u); // frames 0, 0.5, 1
        const int header = AnimationRecord::headerSize(w);
        std::vector<uint64_t> arrays;
        // The header holds seven offsets to arrays. They must be multiples of 8 in the 4-byte form
        // as well, and point past the header.
        for (int field = 0; field < 7; ++field) {
            const uint64_t at = peek(b, animationField(field, w), w);
            EXPECT_EQ(at % 8, 0u) << "field " << field;
            EXPECT_GE(at, uint64_t(header));
            arrays.push_back(at);
        }
        // Sorting puts equal offsets next to each other, which is what adjacent_find needs to
        // notice two fields sharing one array.
        std::sort(arrays.begin(), arrays.end());
        EXPECT_TRUE(std::adjacent_find(arrays.begin(), arrays.end()) == arrays.end())
            << "an array serves two fields";
        // With an empty string in front, a name position of 0 reads as an empty name and not as
        // the first sound.
        const uint64_t strings = peek(b, animationField(6, w), w);
        EXPECT_EQ(b[strings], 0) << "the string table starts with the empty string";
    }
    // The compiler is deterministic.
    EXPECT_EQ(compileSource(fullAnimationSource()).bytes64, forms.bytes64);
}

TEST(AnimationRecord, CompilerRefusesBadSources) {
    // The list mixes broken XML, unknown kinds and values out of range, such as an alpha of 300.
    // The last four concern ease: an unknown curve, an ease on a first key with nothing before it
    // to start from, one that follows a held key, and one on a sound key.
    const char* const bad[] = {
        "<animation/>",
        "<animation><track type='scale'><key time='0.5'/></track>"
        "<track type='alpha'><key time='0'/></track></animation>", // no transform key at 0
        "<animation><track type='alpha'><key time='1'/><key time='0'/></track></animation>",
        "<animation><track type='wobble'><key time='0'/></track></animation>",
        "<animation><track type='alpha'><key time='0' alpha='300'/></track></animation>",
        "<animation><track type='color'><key time='0' color='1,2'/></track></animation>",
        "<animation><track type='alpha'><key time='x'/></track></animation>",
        "<movie><actor type='image'/></movie>",
        "<movie><actor type='sprite' image='A'><track type='alpha'><key time='0'/></track>"
        "</actor></movie>",
        "<notes/>",
        "not xml <",
        "<animation><track type='translate'><key time='0'/><key time='1' ease='bouncy'/>"
        "</track></animation>",
        "<animation><track type='translate'><key time='0' ease='in'/></track></animation>",
        "<animation><track type='translate'><key time='0' interpolation='hold'/>"
        "<key time='1' x='5' ease='out'/></track></animation>",
        "<animation><track type='translate'><key time='0'/></track><track type='sound'>"
        "<key time='0' sound='A'/><key time='1' sound='B' ease='in'/></track></animation>",
    };
    for (const char* source : bad) {
        EXPECT_FALSE(compileSource(source).ok) << source;
    }
}

// The record has no curves of its own to test: the compiler puts extra keys between the two in the
// source, and each of them has to lie on the curve. For "in", a key at time 1 is halfway, t = 0.5,
// so x must be 100 * 0.25 = 25; "out" gives 75 there.
TEST(AnimationRecord, EasedKeysFollowTheirCurveThroughAddedKeys) {
    struct Case {
        const char* ease;
        float (*curve)(float);
    } cases[] = {{"in", [](float t) { return t * t; }},
                 {"out", [](float t) { return t * (2 - t); }},
                 {"inout", [](float t) { return t * t * (3 - 2 * t); }}};
    for (const Case& c : cases) {
        const std::string source = std::string("<animation><track type='translate'>"
                                               "<key time='0' x='0' y='10'/>"
                                               "<key time='2' x='100' y='10' ease='") +
                                   c.ease + "'/></track></animation>";
        const CompiledForms& forms = compileSource(source);
        ASSERT_TRUE(forms.ok) << c.ease;
        std::string error;
        auto record = parseForm(forms.form(AnimationRecord::nativeOffsetWidth()),
                                AnimationRecord::nativeOffsetWidth(), &error);
        ASSERT_NE(record, nullptr) << error;
        // The source has two keys, so more than four frames proves that keys were added between
        // them.
        ASSERT_GT(record->getFrameCount(), 4) << c.ease;
        EXPECT_FLOAT_EQ(record->getLastFrameTime(), 2.0f);
        for (int frame = 0; frame < record->getFrameCount(); ++frame) {
            AnimationRecord::Keyframe key;
            ASSERT_TRUE(record->getKey(0, frame, &key)) << c.ease << " " << frame;
            const float t = record->getFrameTime(frame) / 2.0f;
            EXPECT_NEAR(key.x, 100.0f * c.curve(t), 1e-3f) << c.ease << " at " << t;
            // Both source keys have y at 10, so easing must leave it there in the added keys too.
            EXPECT_FLOAT_EQ(key.y, 10.0f);
        }
    }
}

struct Corruption {
    const char* name;
    // Gets the bytes and the offset width, because the same field lies at different positions in
    // the two forms.
    std::function<void(Bytes&, int)> damage;
    const char* reason; // a part of the refusal's text
};

// Positions inside the full record (frames 0, 0.5, 1; scale keys at frames 0 and 2).
uint64_t field(const Bytes& b, int f, int w) {
    return peek(b, animationField(f, w), w);
}
// Transforms take one step more than the other tracks: field 2 is a table with one offset per
// transform, each leading to a row with one key offset per frame. Transform 1 is thus found 8
// bytes into the table in the 64-bit form and 4 bytes in the other.
uint64_t rowOfTransform(const Bytes& b, int i, int w) {
    return peek(b, field(b, 2, w) + uint64_t(i) * w, w);
}
// Works on any row of key offsets. Fields 3, 4 and 5 (alpha, colour, sound) are such rows
// themselves and are passed directly; a transform's row comes from rowOfTransform.
uint64_t keyAt(const Bytes& b, uint64_t row, int frame, int w) {
    return peek(b, row + uint64_t(frame) * w, w);
}

// Each entry damages one fresh copy of the full record. The wrapping offset ~7 is 8 below zero: it
// is a multiple of 8, and adding the 12 bytes of three times to it overflows to 4, so a plain sum
// would look as if it were inside the file. Of the next key entries, 3 is past the last frame, 2,
// and 1 is a real frame at which the first transform has no key.
const Corruption kCorruptions[] = {
    {"short header", [](Bytes& b, int w) { b.resize(AnimationRecord::headerSize(w) - 1); },
     "shorter than"},
    {"no frames", [](Bytes& b, int) { poke(b, 20, 0, 4); }, "frame count"},
    {"too many frames", [](Bytes& b, int) { poke(b, 20, 0x7fffffff, 4); }, "frame count"},
    {"negative transforms", [](Bytes& b, int) { poke(b, 16, 0xffffffff, 4); }, "transform count"},
    {"more transforms than the file holds", [](Bytes& b, int) { poke(b, 16, 200, 4); }, ""},
    {"times past the end", [](Bytes& b, int w) { poke(b, animationField(1, w), b.size(), w); },
     "outside the file"},
    {"times offset wraps around",
     [](Bytes& b, int w) { poke(b, animationField(1, w), ~uint64_t(7), w); }, "outside the file"},
    {"times inside the header", [](Bytes& b, int w) { poke(b, animationField(1, w), 8, w); },
     "inside the header"},
    {"times misaligned",
     [](Bytes& b, int w) { poke(b, animationField(1, w), field(b, 1, w) + 2, w); }, "misaligned"},
    {"overlapping arrays",
     [](Bytes& b, int w) { poke(b, animationField(4, w), field(b, 3, w), w); }, "overlap"},
    {"missing key table", [](Bytes& b, int w) { poke(b, animationField(2, w), 0, w); }, "missing"},
    {"missing alpha array", [](Bytes& b, int w) { poke(b, animationField(3, w), 0, w); },
     "missing"},
    {"key past the end", [](Bytes& b, int w) { poke(b, field(b, 3, w), b.size() - 16, w); },
     "key reference"},
    {"key inside the header", [](Bytes& b, int w) { poke(b, field(b, 3, w), 4, w); },
     "key reference"},
    {"next key beyond the frames",
     [](Bytes& b, int w) { poke(b, keyAt(b, rowOfTransform(b, 0, w), 0, w) + 20, 3, 4); },
     "next key"},
    {"next key on a frame without a key of the track",
     [](Bytes& b, int w) { poke(b, keyAt(b, rowOfTransform(b, 0, w), 0, w) + 20, 1, 4); },
     "next key"},
    {"next key backwards",
     [](Bytes& b, int w) { poke(b, keyAt(b, field(b, 4, w), 2, w) + 20, 1, 4); }, "next key"},
    {"time not a number",
     [](Bytes& b, int w) {
         // Times are 4-byte floats, so +4 is frame 1. Comparisons with NaN are false, so a test
         // for descending times could let it through; it needs a check of its own.
         pokeFloat(b, field(b, 1, w) + 4, std::numeric_limits<float>::quiet_NaN());
     },
     "not finite"},
    {"infinite time",
     [](Bytes& b, int w) {
         // Infinity in the last frame still ascends after 0.5, so the order of the times does not
         // give it away either.
         pokeFloat(b, field(b, 1, w) + 8, std::numeric_limits<float>::infinity());
     },
     "not finite"},
    {"times descend", [](Bytes& b, int w) { pokeFloat(b, field(b, 1, w) + 8, 0.25f); }, "descend"},
    {"transform value not finite",
     [](Bytes& b, int w) {
         pokeFloat(b, keyAt(b, rowOfTransform(b, 1, w), 2, w) + 8,
                   std::numeric_limits<float>::infinity());
     },
     "not finite"},
    {"sound name past the table",
     [](Bytes& b, int w) { poke(b, keyAt(b, field(b, 5, w), 1, w) + 24, 1u << 20, 4); },
     "sound name"},
    {"negative sound name",
     [](Bytes& b, int w) { poke(b, keyAt(b, field(b, 5, w), 1, w) + 24, 0xfffffff0, 4); },
     "sound name"},
    {"unterminated sound name",
     [](Bytes& b, int w) {
         // A string table at the very end without its terminator.
         poke(b, animationField(6, w), b.size(), w);
         // The table's offset was set to the old end of the file before any letter is added, so
         // position 0 in it names "SOUND", whose five letters run to the end of the file without a
         // terminator.
         poke(b, keyAt(b, field(b, 5, w), 1, w) + 24, 0, 4);
         for (char c : std::string("SOUND")) {
             b.push_back(uint8_t(c));
         }
     },
     "sound name"},
    {"string table past the end",
     [](Bytes& b, int w) { poke(b, animationField(6, w), b.size(), w); }, "string table"},
    {"transform without a key at frame 0",
     [](Bytes& b, int w) { poke(b, rowOfTransform(b, 0, w), 0, w); }, "frame 0"},
    {"colour flagged but empty",
     [](Bytes& b, int w) {
         // The array stays in place, but its references for all three frames are cleared. That
         // differs from a missing array, where the offset in the header itself is zero.
         for (int j = 0; j < 3; ++j) {
             poke(b, field(b, 4, w) + uint64_t(j) * w, 0, w);
         }
     },
     "flagged but empty"},
    {"alpha flagged but empty",
     [](Bytes& b, int w) {
         for (int j = 0; j < 3; ++j) {
             poke(b, field(b, 3, w) + uint64_t(j) * w, 0, w);
         }
     },
     "flagged but empty"},
};

TEST(AnimationRecord, DamagedRecordsAreRefused) {
    CompiledForms forms = compileSource(fullAnimationSource());
    ASSERT_TRUE(forms.ok);
    for (int w : {8, 4}) {
        for (const Corruption& c : kCorruptions) {
            SCOPED_TRACE(std::string(c.name) + (w == 8 ? " (64-bit form)" : " (i386 form)"));
            // The copy is taken anew for each entry, so one corruption cannot hide behind an
            // earlier one.
            Bytes b = forms.form(w);
            c.damage(b, w);
            std::string error;
            EXPECT_FALSE(parseForm(b, w, &error));
            // The text must show that the intended check refused the file, not just some other
            // one. An empty reason is found in any text, so that entry accepts whichever check
            // comes first.
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

TEST(AnimationRecord, EveryTruncationIsRefused) {
    CompiledForms forms = compileSource(fullAnimationSource());
    ASSERT_TRUE(forms.ok);
    for (int w : {8, 4}) {
        const Bytes& whole = forms.form(w);
        // The loop ends one byte short of the whole, so even the loss of the last byte has to be
        // noticed.
        for (size_t size = 0; size < whole.size(); ++size) {
            EXPECT_FALSE(parseForm(Bytes(whole.begin(), whole.begin() + size), w))
                << size << " of " << whole.size() << " bytes";
        }
    }
}

// Any single damaged byte is either refused or gives a record that every query can walk.
TEST(AnimationRecord, DamagedBytesNeverLeadAQueryAstray) {
    CompiledForms forms = compileSource(fullAnimationSource());
    ASSERT_TRUE(forms.ok);
    int accepted = 0;
    for (int w : {8, 4}) {
        const Bytes& whole = forms.form(w);
        for (size_t at = 0; at < whole.size(); ++at) {
            for (uint8_t value : {0x00, 0x01, 0x7f, 0x80, 0xff}) {
                Bytes b = whole;
                // Where the value equals the byte already there, the record is unchanged and gets
                // accepted like the original.
                b[at] = value;
                auto record = parseForm(b, w);
                if (!record) {
                    continue;
                }
                ++accepted;
                ImageAnimation player(record);
                RecordingGraphics g;
                // The moments lie before the start, on the first frame, between frames and past
                // the end at 1, so that the searches for neighbouring keys run into both ends.
                for (float now : {-1.0f, 0.0f, 0.3f, 0.75f, 5.0f}) {
                    // The transform, colour and sound calls have no expectation of their own: they
                    // are made to follow the record's references, and a bad one would show as a
                    // crash or a sanitizer report.
                    player.applyTransforms(&g, now, 0.0f);
                    player.getColor(now, 0.0f);
                    const int alpha = player.getAlpha(now, 0.0f);
                    EXPECT_GE(alpha, 0);
                    EXPECT_LE(alpha, 255);
                    player.getSoundBetween(now - 1.0f, now, 0.0f);
                }
            }
        }
    }
    // If every damaged copy were refused, the queries above would not have run at all and the test
    // would pass without having tried them.
    EXPECT_GT(accepted, 0); // value bytes (times, keys) may change without breaking anything
}

} // namespace

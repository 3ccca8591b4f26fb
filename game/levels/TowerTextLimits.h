#pragma once
// The bounds of a saved tower text, shared by the level that writes and reads it and the player
// profile that stores it: what the writer puts out, the reader takes back and the profile keeps.

#include <cstddef>

struct TowerTextLimits {
    // The largest tower text the profile keeps. The reader stops taking records once writing
    // back what it took could pass this less WRITE_BACK_RESERVE, so that a text read from the
    // profile is always accepted by it again.
    static constexpr size_t MAX_BYTES = 256 * 1024;
    // What seeding the base may add to a text after reading (three strands, three retyped
    // balls), each at most one record buffer.
    static constexpr size_t RECORD_BYTES = 128;
    static constexpr size_t WRITE_BACK_RESERVE = 6 * RECORD_BYTES;
    // The most balls a tower holds: the profile adds no ball to a text that counts this many,
    // and the reader takes no more. Balls piled in one place cost the physics' solver far more
    // than linearly in their number, so a hand-made text of thousands would stall the tower.
    static constexpr int MAX_BALLS = 300;
    // Largest |x| or |y| of a ball. Far beyond any level, and small enough that the physics'
    // collision grid (which counts in int cells) stays in range.
    static constexpr float MAX_COORDINATE = 1.0e6f;
    // Largest |vx| or |vy| a record keeps: the writer clamps to it, the reader refuses beyond.
    static constexpr float MAX_SPEED = 1.0e4f;
    // Rest lengths of a strand outside 0..MAX_STRAND_LENGTH are refused (the springs blow up).
    static constexpr float MAX_STRAND_LENGTH = 1.0e4f;
};

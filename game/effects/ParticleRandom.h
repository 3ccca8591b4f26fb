#pragma once
// The random draws of the looks: particles and effects, sounds, eyes and ball parts, clouds,
// the tank and the loading screen. Every draw is one call of the system's rand() (seeded by the
// game at start-up), so seeded runs repeat exactly; the order of the calls is part of each
// effect's behaviour. Tests may put another source in place of rand(). Draws that change how a
// level plays come from the gameplay generator instead (GameServices::getRandom), so that no
// look steers play.
namespace ParticleRandom {

// One call of the source: a value in [0, RAND_MAX].
int next();
// One call, times 2^-31, as a float in [0, 1). RAND_MAX converted to a float rounds up to 2^31,
// so the top of the range is held at the largest float below 1.
float unit();
// min + unit() * (max - min), in floats; a range given high-to-low draws from the same interval.
float range(float min, float max);
// Replaces rand() as the source; null puts rand() back.
void setSource(int (*source)());

} // namespace ParticleRandom

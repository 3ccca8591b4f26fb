#pragma once
// The resolution of ball art: the pictures a ball type draws (body and other parts, eyes, pupils
// and the lids made from them, shadow, grab markers, strands) have BALL_ART_SCALE texels per
// screen pixel at camera scale 1, so they stay crisp when the camera magnifies them (a
// 1080-line screen shows the levels at 1.8, a dragged or attached ball grows by up to 1.15).
//
// Rules of use: this is the one definition shared by the picture tool and the renderers. zvimage
// draws a description with the line "scale ball" at this scale (its coordinates stay in screen
// pixels); the ball renderers draw a part, eye, pupil, lid, shadow or marker at 1 / BALL_ART_SCALE
// of its picture's size, and a pupil's travel is measured in screen pixels. Strands and the
// detachment strand are stretched between their ends, so their pictures' sizes never reach the
// screen. Everything of a type that the physics or the player sees (shapes, eye ranges, pupil
// insets, strand thickness and lengths) is in screen pixels at scale 1 and does not depend on it.
namespace BallArt {

constexpr int BALL_ART_SCALE = 2;

// The on-screen size at camera scale 1 of `texels` texels of ball art.
constexpr float screenSize(float texels) {
    return texels / static_cast<float>(BALL_ART_SCALE);
}

} // namespace BallArt

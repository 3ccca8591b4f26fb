#pragma once
// Encodes samples as Ogg Vorbis (variable bit rate) in memory. The stream's serial number is
// fixed and Vorbis encodes without randomness, so equal samples give equal bytes.
#include <cstdint>
#include <vector>

namespace OggEncoder {

// `samples` interleaved, -1..1; false when libvorbisenc refuses the settings.
bool encode(const std::vector<float>& samples, int channels, int rate, double quality,
            std::vector<uint8_t>& out);

} // namespace OggEncoder

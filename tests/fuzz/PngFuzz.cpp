// PNG images: the decoder reads a file by path.
#include "FuzzSupport.h"

#include "engine/core/PngDecoder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    clearScratch();
    const std::string path = writeScratchFile("image.png", data, size);
    Tesk::PngDecoder::Picture picture;
    std::string error;
    const Tesk::PngDecoder::Result result =
        Tesk::PngDecoder::decodeFile(path.c_str(), picture, error);
    if (result == Tesk::PngDecoder::PNG_OK) {
        FUZZ_CHECK(picture.pixels != nullptr);
        FUZZ_CHECK(picture.width >= 1 && picture.width <= picture.texWidth);
        FUZZ_CHECK(picture.height >= 1 && picture.height <= picture.texHeight);
        // Touch the last pixel of the buffer: it must all be there.
        const size_t bytes = static_cast<size_t>(picture.texWidth) * picture.texHeight * 4;
        volatile unsigned char last = picture.pixels[bytes - 1];
        (void)last;
    } else {
        FUZZ_CHECK(picture.pixels == nullptr);
        FUZZ_CHECK(result != Tesk::PngDecoder::PNG_BAD_FILE || !error.empty());
    }
    std::free(picture.pixels);
    return 0;
}

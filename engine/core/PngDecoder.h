#pragma once
// Decodes PNG files into RGBA pixel buffers padded to a power-of-two texture size.
//
// Every colour type, bit depth and interlace method comes out as 8-bit RGBA: palettes and grey
// are expanded to RGB, a tRNS chunk becomes the alpha channel, 16-bit channels are stripped and
// pictures without alpha get 255. The buffer holds texHeight rows of texWidth pixels (4 bytes,
// red first), the picture in the top-left corner, the margin zero (transparent black).
//
// The file is outside input: pictures wider or taller than MAX_SIZE are refused before any
// buffer is allocated, and corrupt data, short rows or a palette index beyond the palette fail
// cleanly. No ancillary chunk may cost more memory than the file's own size (64 KiB at least);
// text chunks are skipped unread, and a colour profile that is damaged or too large is dropped
// without failing the picture. The caller owns the returned buffer and
// frees it with free(). Thread-safe: no shared state.
#include <cstddef>
#include <string>

namespace Tesk {

class PngDecoder {
public:
    static const int MAX_SIZE = 8192;
    static const int MIN_TEXTURE_SIZE = 64;

    enum Result {
        PNG_OK,
        PNG_NOT_FOUND, // the file cannot be opened: a normal, silent miss
        PNG_BAD_FILE,  // not a PNG, corrupt, or too large; the error text says why
    };

    struct Picture {
        int width = 0;
        int height = 0;
        int texWidth = 0;
        int texHeight = 0;
        unsigned char* pixels = nullptr; // calloc'ed; ownership passes to the caller
    };

    // On PNG_OK fills `out`; otherwise leaves it empty and, for PNG_BAD_FILE, sets `error`.
    static Result decodeFile(const char* path, Picture& out, std::string& error);

    // The smallest power of two that is at least MIN_TEXTURE_SIZE and at least n
    // (n at most MAX_SIZE).
    static int textureSize(int n);
};

} // namespace Tesk

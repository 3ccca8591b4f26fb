#include "engine/core/PngDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <png.h>
#include <sys/stat.h>

namespace Tesk {

namespace {

// See decode: what ancillary chunks may cost.
constexpr size_t kMinAncillaryLimit = 64 * 1024;
constexpr png_uint_32 kMaxAncillaryChunks = 64;

// Everything the libpng error path must release lives here, outside the setjmp frame, so
// that a longjmp skips no destructor and loses no pointer.
struct DecodeState {
    FILE* file = nullptr;
    size_t fileBytes = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
    unsigned char* pixels = nullptr;
    char error[200] = {0};
};

void onPngError(png_structp png, png_const_charp message) {
    DecodeState* state = static_cast<DecodeState*>(png_get_error_ptr(png));
    std::snprintf(state->error, sizeof(state->error), "%s", message ? message : "libpng error");
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {
    // Warnings (unknown chunks, odd gamma) do not stop the decode and are not worth a log line.
}

void releaseState(DecodeState& state) {
    if (state.png) {
        png_destroy_read_struct(&state.png, state.info ? &state.info : nullptr, nullptr);
    }
    std::free(state.rows);
    std::free(state.pixels);
    if (state.file) {
        std::fclose(state.file);
    }
    state = DecodeState();
}

// Replaces the index at the start of each row by its RGBA colour, from the right so that no
// index is overwritten before it is read; an index beyond the palette fails the picture.
bool expandPalette(DecodeState& state, png_uint_32 width, png_uint_32 height) {
    png_colorp palette = nullptr;
    int paletteSize = 0;
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (!png_get_PLTE(state.png, state.info, &palette, &paletteSize)) {
        paletteSize = 0;
    }
    if (!png_get_tRNS(state.png, state.info, &alphas, &alphaCount, nullptr)) {
        alphaCount = 0;
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        unsigned char* row = state.rows[y];
        for (png_uint_32 x = width; x-- > 0;) {
            const int index = row[x];
            if (index >= paletteSize) {
                std::snprintf(state.error, sizeof(state.error),
                              "palette index %d beyond the %d colours", index, paletteSize);
                return false;
            }
            unsigned char* out = row + static_cast<size_t>(x) * 4;
            out[0] = palette[index].red;
            out[1] = palette[index].green;
            out[2] = palette[index].blue;
            out[3] = index < alphaCount ? alphas[index] : 0xFF;
        }
    }
    return true;
}

// Returns false with state.error set; the caller releases the state either way. Kept free of
// objects with destructors because libpng errors longjmp back into it.
bool decode(DecodeState& state, PngDecoder::Picture& out) {
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onPngError, onPngWarning);
    if (!state.png) {
        std::snprintf(state.error, sizeof(state.error), "cannot create the PNG reader");
        return false;
    }
    state.info = png_create_info_struct(state.png);
    if (!state.info) {
        std::snprintf(state.error, sizeof(state.error), "cannot create the PNG info");
        return false;
    }
    if (setjmp(png_jmpbuf(state.png))) {
        return false;
    }
    // libpng refuses larger headers itself; the check below repeats it in our own terms.
    png_set_user_limits(state.png, PngDecoder::MAX_SIZE, PngDecoder::MAX_SIZE);
    // libpng reads most ancillary chunks (text, colour profiles, palettes, ...) whole into
    // memory at the size their header claims, before it finds out whether the file holds that
    // much. None of them changes the pixels as decoded here (no gamma or background handling),
    // so every ancillary chunk but tRNS, and every unknown one, is skipped unread: damaged
    // ones included, as before, and nothing costs more than the file's real size. The
    // allocation limits stay as a second line should a chunk still be kept.
    png_set_keep_unknown_chunks(state.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(state.png, std::max(state.fileBytes, kMinAncillaryLimit));
    png_set_chunk_cache_max(state.png, kMaxAncillaryChunks);
    png_init_io(state.png, state.file);
    png_read_info(state.png, state.info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(state.png, state.info, &width, &height, &bitDepth, &colorType, &interlace, nullptr,
                 nullptr);
    if (width == 0 || height == 0 || width > static_cast<png_uint_32>(PngDecoder::MAX_SIZE) ||
        height > static_cast<png_uint_32>(PngDecoder::MAX_SIZE)) {
        std::snprintf(state.error, sizeof(state.error), "picture size %ux%u outside 1..%d",
                      static_cast<unsigned>(width), static_cast<unsigned>(height),
                      PngDecoder::MAX_SIZE);
        return false;
    }

    // Palette pictures are read as one index a byte and expanded here, where every index is
    // checked: libpng would quietly read an index beyond the palette as black.
    const bool paletted = colorType == PNG_COLOR_TYPE_PALETTE;
    const bool hasTrns = png_get_valid(state.png, state.info, PNG_INFO_tRNS) != 0;
    if (paletted) {
        png_set_packing(state.png);
    } else {
        if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
            png_set_expand_gray_1_2_4_to_8(state.png);
        }
        if (hasTrns) {
            png_set_tRNS_to_alpha(state.png);
        }
        if (bitDepth == 16) {
            png_set_strip_16(state.png);
        }
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            png_set_gray_to_rgb(state.png);
        }
        if (!(colorType & PNG_COLOR_MASK_ALPHA) && !hasTrns) {
            png_set_filler(state.png, 0xFF, PNG_FILLER_AFTER);
        }
    }
    if (interlace != PNG_INTERLACE_NONE) {
        png_set_interlace_handling(state.png);
    }
    png_read_update_info(state.png, state.info);

    // The transformations above must end in 4 bytes a pixel (1 for palette indexes); anything
    // else would overrun the rows below.
    const size_t pixelBytes = paletted ? 1 : 4;
    const size_t rowBytes = png_get_rowbytes(state.png, state.info);
    if (rowBytes != static_cast<size_t>(width) * pixelBytes) {
        std::snprintf(state.error, sizeof(state.error), "unexpected row size %lu for width %u",
                      static_cast<unsigned long>(rowBytes), static_cast<unsigned>(width));
        return false;
    }

    const int texWidth = PngDecoder::textureSize(static_cast<int>(width));
    const int texHeight = PngDecoder::textureSize(static_cast<int>(height));
    // At most 8192 * 8192 pixels of 4 bytes (256 MiB): the product fits a 32-bit size_t, and
    // calloc checks the multiplication as well.
    const size_t stride = static_cast<size_t>(texWidth) * 4;
    state.rows = static_cast<png_bytep*>(std::calloc(height, sizeof(png_bytep)));
    state.pixels = static_cast<unsigned char*>(
        std::calloc(static_cast<size_t>(texWidth) * static_cast<size_t>(texHeight), 4));
    if (!state.rows || !state.pixels) {
        std::snprintf(state.error, sizeof(state.error), "out of memory for %dx%d pixels", texWidth,
                      texHeight);
        return false;
    }
    for (png_uint_32 i = 0; i < height; ++i) {
        state.rows[i] = state.pixels + i * stride;
    }
    png_read_image(state.png, state.rows);
    png_read_end(state.png, nullptr);
    if (paletted && !expandPalette(state, width, height)) {
        return false;
    }

    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.texWidth = texWidth;
    out.texHeight = texHeight;
    out.pixels = state.pixels;
    state.pixels = nullptr;
    return true;
}

} // namespace

int PngDecoder::textureSize(int n) {
    int size = MIN_TEXTURE_SIZE;
    while (size < n && size < MAX_SIZE) {
        size *= 2;
    }
    return size;
}

PngDecoder::Result PngDecoder::decodeFile(const char* path, Picture& out, std::string& error) {
    out = Picture();
    DecodeState state;
    state.file = path ? std::fopen(path, "rb") : nullptr;
    if (!state.file) {
        return PNG_NOT_FOUND;
    }
    struct stat info;
    if (fstat(fileno(state.file), &info) == 0 && info.st_size > 0) {
        state.fileBytes = static_cast<size_t>(
            std::min<unsigned long long>(info.st_size, std::numeric_limits<size_t>::max()));
    }
    const bool ok = decode(state, out);
    if (!ok) {
        error = state.error[0] ? state.error : "cannot decode the PNG data";
    }
    releaseState(state);
    return ok ? PNG_OK : PNG_BAD_FILE;
}

} // namespace Tesk

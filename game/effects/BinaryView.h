#pragma once
// BinaryView: bounds-checked little-endian reads over a byte buffer that outside input filled
// (animation and cut-scene files). Every read names an absolute byte position; a read that
// would leave the buffer answers false (or 0 from the plain forms) instead of touching memory
// outside it. Range helpers do their arithmetic in 64 bits, so no position or count taken
// from a file can wrap around.
#include <cstddef>
#include <cstdint>
#include <cstring>

class BinaryView {
public:
    BinaryView() = default;
    BinaryView(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    const uint8_t* data() const { return mData; }
    size_t size() const { return mSize; }

    // [position, position + length) lies inside the buffer.
    bool contains(uint64_t position, uint64_t length) const {
        return position <= mSize && length <= mSize - position;
    }

    bool readU32(uint64_t position, uint32_t* value) const {
        if (!contains(position, 4)) {
            return false;
        }
        const uint8_t* p = mData + position;
        *value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        return true;
    }
    bool readU64(uint64_t position, uint64_t* value) const {
        uint32_t low = 0, high = 0;
        if (!readU32(position, &low) || !readU32(position + 4, &high)) {
            return false;
        }
        *value = uint64_t(low) | uint64_t(high) << 32;
        return true;
    }
    // An offset field of the given width (4 or 8 bytes).
    bool readOffset(uint64_t position, int width, uint64_t* value) const {
        if (width == 8) {
            return readU64(position, value);
        }
        uint32_t narrow = 0;
        if (!readU32(position, &narrow)) {
            return false;
        }
        *value = narrow;
        return true;
    }

    int32_t i32(uint64_t position) const {
        uint32_t value = 0;
        readU32(position, &value);
        return static_cast<int32_t>(value);
    }
    float f32(uint64_t position) const {
        uint32_t bits = 0;
        readU32(position, &bits);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // The NUL-terminated string at position, or null when it does not end inside the buffer
    // within maxLength bytes (the NUL not counted). The search never looks further, so a file
    // without terminators costs no more than maxLength per string.
    const char* string(uint64_t position, size_t maxLength) const {
        if (position >= mSize) {
            return nullptr;
        }
        const uint64_t rest = mSize - position;
        const size_t span = rest <= maxLength ? size_t(rest) : maxLength + 1;
        const void* nul = std::memchr(mData + position, 0, span);
        return nul == nullptr ? nullptr : reinterpret_cast<const char*>(mData + position);
    }

private:
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
};

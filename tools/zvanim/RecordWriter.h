#pragma once
// RecordWriter: a growing little-endian byte image with 8-byte aligned reservations, writing the
// two binary files the game reads (keyframe animation records and cut-scene movies, laid out as
// engine/core/AnimationFormat.h defines), each in the 64-bit form (8-byte offsets) or the i386
// form (4-byte offsets).
//
// Every array gets a reservation of its own (no array serves two referrers), every array
// starts on an 8-byte boundary, and every string table starts with the empty string.
#include "tools/zvanim/AnimationSource.h"

#include <cstdint>
#include <string>
#include <vector>

class RecordWriter {
public:
    explicit RecordWriter(int offsetWidth) : mWidth(offsetWidth) {}

    // Appends an animation record (8-byte aligned) and returns its start.
    size_t writeAnimation(const AnimationSource& source);
    // A whole movie file: header, actor records, animation table, string table, records.
    void writeMovie(const MovieSource& source);

    const std::vector<uint8_t>& bytes() const { return mBytes; }

private:
    size_t reserve(size_t bytes);
    void put32(size_t at, uint32_t value);
    void putFloat(size_t at, float value);
    void putOffset(size_t at, uint64_t value);
    // A string table of "" and the given strings; returns its start and each string's offset.
    size_t writeStrings(const std::vector<std::string>& strings, std::vector<uint32_t>* offsets);

    int mWidth;
    std::vector<uint8_t> mBytes;
};

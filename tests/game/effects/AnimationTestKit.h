#pragma once
// Helpers for the animation and cut-scene tests: sources compiled by the real compiler
// (tools/zvanim) into both binary forms, and little-endian pokes at known header fields for
// the corruption tables.
//
//   CompiledForms forms = compileSource("<animation>...</animation>");
//   auto record = parseForm(forms.bytes64, 8);
#include "game/effects/AnimationRecord.h"
#include "support/TempDir.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

#ifndef ZVANIM_PATH
#error "the animation tests need the compiler (ZVANIM_PATH)"
#endif

// Kept apart from the other test kits of this program.
namespace animtest {

using Bytes = std::vector<uint8_t>;

struct CompiledForms {
    bool ok = false;
    Bytes bytes64;
    Bytes bytes32;
    const Bytes& form(int width) const { return width == 8 ? bytes64 : bytes32; }
};

inline int runCompiler(const std::string& arguments) {
    const std::string command = std::string("'") + ZVANIM_PATH + "' " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline Bytes toBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Compiles the XML source; ok is false when the compiler refused it. Each source is compiled
// once per test program.
inline const CompiledForms& compileSource(const std::string& source) {
    static std::map<std::string, CompiledForms> cache;
    auto cached = cache.find(source);
    if (cached != cache.end()) {
        return cached->second;
    }
    CompiledForms& forms = cache[source];
    TempDir dir("zvanim");
    writeFile(dir.file("src.xml"), source);
    if (runCompiler("compile " + dir.file("src.xml") + " " + dir.file("out")) != 0) {
        return forms;
    }
    forms.bytes64 = toBytes(readBytes(dir.file("out.binltl64")));
    forms.bytes32 = toBytes(readBytes(dir.file("out.binltl")));
    forms.ok = !forms.bytes64.empty() && !forms.bytes32.empty();
    return forms;
}

inline std::shared_ptr<const AnimationRecord>
parseForm(const Bytes& bytes, int width, std::string* error = nullptr, size_t start = 0) {
    return AnimationRecord::parse(std::make_shared<const Bytes>(bytes), start, width, error);
}

inline uint64_t peek(const Bytes& b, size_t at, int width) {
    uint64_t value = 0;
    for (int i = 0; i < width && at + i < b.size(); ++i) {
        value |= uint64_t(b[at + i]) << (8 * i);
    }
    return value;
}

inline void poke(Bytes& b, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width && at + i < b.size(); ++i) {
        b[at + i] = uint8_t(value >> (8 * i));
    }
}

inline void pokeFloat(Bytes& b, size_t at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    poke(b, at, bits, 4);
}

// Header fields of an animation record: 0 types, 1 times, 2 transform key table, 3 alpha,
// 4 colour, 5 sound, 6 strings.
inline size_t animationField(int field, int width) {
    return 24 + size_t(field) * width;
}

// A record with every kind of track, used by the load and corruption tables.
inline const char* fullAnimationSource() {
    return "<animation>"
           "<track type='scale'><key time='0' x='1' y='1'/><key time='1' x='2' y='4'/></track>"
           "<track type='rotate'><key time='0' angle='350'/><key time='1' angle='10'/></track>"
           "<track type='translate'><key time='0' x='0' y='0' interpolation='hold'/>"
           "<key time='0.5' x='10' y='-20'/></track>"
           "<track type='alpha'><key time='0' alpha='0'/><key time='1' alpha='255'/></track>"
           "<track type='color'><key time='0.5' color='255,128,64'/>"
           "<key time='1' color='0,0,0'/></track>"
           "<track type='sound'><key time='0.5' sound='SOUND_POP'/></track>"
           "</animation>";
}

} // namespace animtest

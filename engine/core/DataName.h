#pragma once
// The one check for a name that outside input hands the game and that becomes part of a file
// path: a level, scene, ball type, animation or cut-scene name from a data file, the save file or
// the command line. Every factory asks it before building a path, so no name can reach a file
// outside the game folder or pick a different file than the one it names.
//
// A safe name is 1 to kMaxDataNameLength bytes, has no '/' or '\\', no "..", does not start with
// '.', and holds no control character (below 0x20, or 0x7F). Anything else (letters, digits,
// '_', '-', spaces, UTF-8 bytes) is allowed.
#include <cstddef>
#include <string>

namespace Tesk {

constexpr std::size_t kMaxDataNameLength = 64;

bool isSafeDataName(const std::string& name);

// The check for a relative file path from a data file (a resource manifest's paths): it must
// stay inside the game folder. A safe path is not empty, does not start with '/' or '\\', has no
// ':' (a drive letter), no component ".." (components end at '/' or '\\') and no control
// character. Components are not held to the name rules: manifests name nested folders.
bool isSafeDataPath(const std::string& path);

// How a name from outside input is shown in a log line, safe or not: control bytes, '"' and '\' as
// \xNN, so a refused name cannot break the line or forge another, and at most
// kMaxDataNameLength bytes of it followed by "..." when it is longer.
std::string nameForLog(const std::string& name);

} // namespace Tesk

#pragma once
// Creates a folder and every missing parent with the given mode (the process umask applies).
// True when the path is a folder afterwards; an existing path that is not a folder, or any
// failure other than a missing parent, is false.
#include <string>
#include <sys/types.h>

namespace Tesk {

bool makeDirectories(const std::string& path, mode_t mode);

} // namespace Tesk

#pragma once
// physicsLog: the physics layer's log line, printf-style, through TeskLib::logLine (the current
// environment's log; without an environment, standard error). Formats end with their newline,
// as every log call's do.

namespace PhysTesk {

void physicsLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace PhysTesk

#pragma once
// Writes an output file so that a reader only ever sees the old whole file or the new whole
// file: the bytes go to "<path>.tmp-<pid>" in the same folder, are flushed to disk, and the
// temporary is renamed over the path. On any failure the temporary is removed, the old file
// stays, and the answer is false with `error` saying why. Parent folders are created.
#include <string>

bool writeFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string& error);

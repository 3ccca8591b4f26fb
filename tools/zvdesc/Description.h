#pragma once
// Reads a description file into its command lines. Blank lines and text after "#" are skipped;
// every other line is a command word followed by words and name=value pairs separated by
// blanks. A file that cannot be read, is larger than MAX_BYTES, has a line longer than
// MAX_LINE or a malformed pair throws DescriptionError naming the file (and the line).
#include "DescriptionLine.h"

#include <string>
#include <vector>

class Description {
public:
    static const size_t MAX_BYTES = 1 << 20;
    static const size_t MAX_LINE = 4096;

    static std::vector<DescriptionLine> read(const std::string& path);
    static std::vector<DescriptionLine> parse(const std::string& path, const std::string& text);
};

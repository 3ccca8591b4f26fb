#pragma once
// The one error a generator reports for a bad description: the message already names the file
// and the line ("data/x.img:12: unknown shape \"blob\""). Generators throw it from anywhere in
// reading or drawing and print it once in main, then exit with status 1 and write nothing.
#include <stdexcept>
#include <string>

class DescriptionError : public std::runtime_error {
public:
    explicit DescriptionError(const std::string& message) : std::runtime_error(message) {}
};

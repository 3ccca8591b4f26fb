// A program that ends through TeskLib::endProgram as the game does, built under ThreadSanitizer
// for ProgramEndTest: given "race", two threads first write one variable unguarded.
#include "engine/lib/ProgramEnd.h"

#include <cstring>
#include <thread>

// Seen from outside this file, so that the writes are not optimised away.
int gShared = 0;

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "race") == 0) {
        std::thread other([] { gShared = 1; });
        gShared = 2;
        other.join();
    }
    TeskLib::endProgram(0);
}

#pragma once
// Where the test programs find the checkout, their build folder, the data tools, the game
// directory and the program. The folders are compiled into one generated source of the test
// support library (TestPaths.cpp in the build folder), never into a compile command or a header
// of the test programs: their objects then stay the same in a checkout in another folder, and
// ccache shares them between the working tree's builds and CI's fresh clone.
//
// The test programs see the names as macros (ZV_SOURCE_DIR, ZV_GAME_DIR, ...) that
// tests/CMakeLists.txt defines, per program, as calls of these functions; a macro is defined only
// where the program may use what it names. Each gives a NUL-terminated absolute path.
namespace zvtest {
const char* sourceDir();   // the checkout
const char* binaryDir();   // the build folder
const char* testDataDir(); // tests/data of the checkout
const char* gameDir();     // the game directory the gamedata target makes
const char* programPath(); // the game program
// The data tool of that target name ("zvdata", "zvfont", ...); empty when it is not built.
const char* toolPath(const char* target);
} // namespace zvtest

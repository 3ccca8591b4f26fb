// Program entry. The main game object arrives with the game flow; until then the program only
// reports that it was built.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    std::printf("%s: the engine is built; the game itself is not assembled yet.\n", argv[0]);
    return 0;
}

#pragma once
// The names the game gives its own threads, as the system shows them (/proc/<pid>/task/<tid>/comm,
// top -H, gdb, perf): the benchmarks find the loader by its name, and a profile of the process
// tells the game's threads from the libraries' (SDL's, Mesa's llvmpipe workers).
//
// Rules of use: each thread names itself first thing (nameThisThread); a name is at most 15
// characters (the kernel's limit). Linux only, like the platform layer.

namespace Tesk {

// The start-up loader (the group "common", the world map's level, the preloaded cut-scenes).
constexpr const char* LOADER_THREAD_NAME = "zv-loader";
// The network worker that sends the statistics requests.
constexpr const char* NETWORK_THREAD_NAME = "zv-network";
// The picture decoders of a group's load (PngPrefetch).
constexpr const char* PICTURE_THREAD_NAME = "zv-pictures";
// The sound player's decoders (music loops and effects, one thread each).
constexpr const char* SOUND_THREAD_NAME = "zv-sound";
// The quit signals' watcher (QuitSignalWatcher).
constexpr const char* QUIT_SIGNAL_THREAD_NAME = "zv-quit";

// Gives the calling thread that name; false when the system refused it (only costs the name).
bool nameThisThread(const char* name);

} // namespace Tesk

#pragma once
// How the game's process treats the heap memory it frees.
//
// The game frees and takes back large amounts of memory in a steady rhythm: an undo point is a
// whole copy of the level's world (about a megabyte of physics objects for a thousand balls),
// made and dropped while the player builds. By default the C library gives freed memory at the
// top of the heap back to the system, and the next copy then takes every page again with a
// page fault each: on a virtual machine that is most of a copy's time. Keeping freed memory in
// the process (the heap only grows to its high-water mark) makes the copy reuse it.
//
// What that keeps for nothing: memory freed once and not asked for again soon. A picture's
// pixels are freed when its texture is made, at its first draw (megabytes for a scene's
// backdrop, decoded on the picture workers, whose heaps nothing else refills), and the loading
// step frees its files and documents when it ends. Those are given back to the system
// (malloc_trim, a walk over the free lists: a millisecond or so): once when loading completes,
// and after the frame by which the counted blocks freed since the last return reach
// RETURN_AFTER_BYTES (a scene's first frames, a group unloaded). A return gives back the whole
// free pages inside free blocks of every heap and the free top of the main heap; the free top
// of a worker thread's heap goes back only through the C library's own trimming, which the
// setting above holds off. The undo rhythm frees nothing counted: it keeps its memory between
// returns and takes it back once after each.
//
// Rules of use: call keepFreedMemoryInProcess once at program start (the environment's
// start-up does); the benchmarks call it to measure what the game's process does. Process-wide;
// every function may be called from any thread.
#include <cstddef>

namespace Tesk {

// False when the C library refused a setting: its defaults stay, which only costs speed.
bool keepFreedMemoryInProcess();

// Counts a large block just freed that is not soon taken again (a picture's pixels).
void countFreedBlock(size_t bytes);
// Gives the free heap memory back to the system when the counted blocks since the last return
// reach RETURN_AFTER_BYTES; true when it did (the count starts again).
bool returnFreedMemoryWhenMuch();
// Gives the free heap memory back to the system now (the count starts again).
void returnFreedMemory();

const size_t RETURN_AFTER_BYTES = size_t(4) << 20;

} // namespace Tesk

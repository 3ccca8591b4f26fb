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
// Rules of use: call once at program start (the environment's start-up does); the benchmarks
// call it to measure what the game's process does. Process-wide.

namespace Tesk {

// False when the C library refused a setting: its defaults stay, which only costs speed.
bool keepFreedMemoryInProcess();

} // namespace Tesk

#pragma once
// The process-wide table of ball sound event names ("throw" 0 ... "collidediff" 16). The ball
// factory fills it when it is created and empties it when it is destroyed; type files name
// events by these names and balls play them by number.
//
// Rules of use: main thread or loader thread, never both at once (as the factory).
#include <string>

class BallSoundEvents {
public:
    enum Event {
        THROW = 0,
        DROP = 1,
        PICKUP = 2,
        MARKER = 3,
        ATTACH = 4,
        ATTACHCLOSER = 5,
        DETACHING = 6,
        DETACHED = 7,
        SNAP = 8,
        DEATH = 9,
        SUCTION = 10,
        IGNITE = 11,
        EXTINGUISH = 12,
        DETONATE = 13,
        COLLIDEGEOM = 14,
        COLLIDESAME = 15,
        COLLIDEDIFF = 16,
    };
    static constexpr int NUM_EVENTS = 17;
    // A ball keeps this many sounds per event; a type file's ids beyond it are dropped.
    static constexpr int MAX_SOUNDS_PER_EVENT = 16;

    static void fill();
    static void clear();
    // The event number of a name, or -1 when the table does not hold it.
    static int find(const std::string& name);
    // The name of an event number, or "" outside 0..NUM_EVENTS-1.
    static const char* getName(int event);
};

#pragma once
// One `struct input_event` record as an event device delivers it, for the tests that feed the
// direct mouse reader recorded device files. Time stamps stay zero: the reader ignores them.
#include <linux/input.h>

inline input_event inputEventRecord(unsigned short type, unsigned short code, int value) {
    input_event e = {};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

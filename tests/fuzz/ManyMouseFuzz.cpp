// Multi-mouse event streams: the direct mouse reader over an "event0" device file holding the
// input's records. The first byte chooses the capabilities the probe reports (bit 0 relative
// motion, bit 1 absolute motion, bit 2 a left button), the next sixteen give the absolute axes'
// minimum and maximum (x, then y); the rest is the stream of `struct input_event` records.
#include "FuzzSupport.h"

#include "engine/platform/LinuxManyMouse.h"

#include <cstring>
#include <linux/input.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    clearScratch();
    const size_t header = 17;
    Tesk::LinuxManyMouse::Capabilities caps;
    if (size >= header) {
        caps.relativeXY = (data[0] & 1) != 0;
        caps.absoluteXY = (data[0] & 2) != 0;
        caps.leftButton = (data[0] & 4) != 0;
        int32_t range[4];
        std::memcpy(range, data + 1, sizeof range);
        caps.absMin[0] = range[0];
        caps.absMax[0] = range[1];
        caps.absMin[1] = range[2];
        caps.absMax[1] = range[3];
    }
    const uint8_t* stream = size >= header ? data + header : data;
    const size_t length = size >= header ? size - header : size;
    writeScratchFile("event0", stream, length);
    Tesk::LinuxManyMouse mice(
        scratchFolder(), [&caps](int, const std::string&, Tesk::LinuxManyMouse::Capabilities& out) {
            out = caps;
            return true;
        });
    const int found = mice.init();
    FUZZ_CHECK(found == 0 || found == 1);
    // One event at most per record, and one for the end of the device.
    const size_t bound = length / sizeof(input_event) + 2;
    Tesk::ManyMouseEvent event;
    size_t events = 0;
    while (mice.pollEvent(event)) {
        ++events;
        FUZZ_CHECK(events <= bound);
        FUZZ_CHECK(event.device == 0);
        if (event.type == Tesk::ManyMouseEvent::ABSOLUTE_MOTION) {
            FUZZ_CHECK(event.item <= 1);
        }
    }
    return 0;
}

/*
 * Turns raw kernel input records into mouse events, merging several open event files into one
 * non-blocking queue. Enumeration opens each candidate, asks the probe what it can do and keeps
 * the descriptor only for a usable mouse. Polling then walks the kept devices in a circle and
 * translates the first record that means something. The device list and the circle's start
 * position are the shared state; the list changes length only in init and quit, so an index stays
 * valid between them.
 */
#include "engine/platform/LinuxManyMouse.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace Tesk {

namespace {

// Rounds up, so a partly used last word is counted: with 64-bit longs, 65 bits give (65 + 63) / 64
// = 2.
constexpr size_t bitsToLongs(size_t bits) {
    return (bits + 8 * sizeof(unsigned long) - 1) / (8 * sizeof(unsigned long));
}

// With 64-bit longs, bit 272 is bit 16 of word 4. There is no range check: the array must be sized
// for the highest code asked about.
bool testBit(const unsigned long* bits, unsigned int bit) {
    const size_t perLong = 8 * sizeof(unsigned long);
    return (bits[bit / perLong] >> (bit % perLong)) & 1UL;
}

// "event" followed by digits only; the number, or -1.
long eventNumber(const char* name) {
    if (std::strncmp(name, "event", 5) != 0 || name[5] == '\0') {
        return -1;
    }
    long number = 0;
    for (const char* p = name + 5; *p != '\0'; ++p) {
        // The limit is checked before the multiplication, so the result never exceeds 1000009 and
        // fits a 32-bit long.
        if (*p < '0' || *p > '9' || number > 100000) {
            return -1;
        }
        number = number * 10 + (*p - '0');
    }
    return number;
}

} // namespace

LinuxManyMouse::LinuxManyMouse(std::string deviceFolder, Probe probe)
    : mFolder(std::move(deviceFolder)), mProbe(std::move(probe)) {
    // An empty std::function tests false, so the default argument selects the kernel probe.
    if (!mProbe) {
        mProbe = &LinuxManyMouse::probeEventDevice;
    }
}

LinuxManyMouse::~LinuxManyMouse() {
    quit();
}

bool LinuxManyMouse::probeEventDevice(int fd, const std::string&, Capabilities& out) {
    // Zeroed because the kernel may fill fewer bytes than offered; the rest then reads as
    // unsupported.
    unsigned long types[bitsToLongs(EV_MAX + 1)] = {};
    unsigned long rel[bitsToLongs(REL_MAX + 1)] = {};
    unsigned long abs[bitsToLongs(ABS_MAX + 1)] = {};
    unsigned long keys[bitsToLongs(KEY_MAX + 1)] = {};
    // Fails on a plain file, so recorded streams need an injected probe.
    if (ioctl(fd, EVIOCGBIT(0, sizeof types), types) < 0) {
        return false;
    }
    if (testBit(types, EV_REL) && ioctl(fd, EVIOCGBIT(EV_REL, sizeof rel), rel) >= 0) {
        out.relativeXY = testBit(rel, REL_X) && testBit(rel, REL_Y);
    }
    if (testBit(types, EV_ABS) && ioctl(fd, EVIOCGBIT(EV_ABS, sizeof abs), abs) >= 0 &&
        testBit(abs, ABS_X) && testBit(abs, ABS_Y)) {
        // Absolute motion is claimed only once both ranges are known, since every absolute event
        // carries them.
        input_absinfo x = {}, y = {};
        if (ioctl(fd, EVIOCGABS(ABS_X), &x) >= 0 && ioctl(fd, EVIOCGABS(ABS_Y), &y) >= 0) {
            out.absoluteXY = true;
            out.absMin[0] = x.minimum;
            out.absMax[0] = x.maximum;
            out.absMin[1] = y.minimum;
            out.absMax[1] = y.maximum;
        }
    }
    if (testBit(types, EV_KEY) && ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys) >= 0) {
        out.leftButton = testBit(keys, BTN_LEFT);
    }
    return true;
}

int LinuxManyMouse::init() {
    // Closes the descriptors of an earlier init, which would otherwise leak or be listed twice.
    quit();
    std::vector<std::pair<long, std::string>> names;
    if (DIR* dir = opendir(mFolder.c_str())) {
        // readdir64: the 32-bit readdir fails outright when a directory offset does not fit in
        // 32 bits (64-bit hash offsets of ext4 seen through an emulated i386 system).
        while (dirent64* entry = readdir64(dir)) {
            const long number = eventNumber(entry->d_name);
            if (number >= 0) {
                names.emplace_back(number, entry->d_name);
            }
        }
        closedir(dir);
    }
    // Pairs sort by number first, so event2 comes before event10, which a sort by name would
    // reverse.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        // The cap counts kept mice, not files looked at.
        if (static_cast<int>(mDevices.size()) >= MAX_DEVICES) {
            break;
        }
        Device device;
        device.path = mFolder + "/" + name.second;
        // O_NONBLOCK is what lets readDevice return on an idle device instead of stalling the
        // caller.
        device.fd = open(device.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (device.fd < 0) {
            continue;
        }
        // A rejected descriptor must be closed here, as quit only knows those in the list.
        if (!mProbe(device.fd, device.path, device.caps) ||
            !(device.caps.relativeXY || device.caps.absoluteXY) || !device.caps.leftButton) {
            close(device.fd);
            continue;
        }
        mDevices.push_back(device);
    }
    mNextDevice = 0;
    return static_cast<int>(mDevices.size());
}

void LinuxManyMouse::quit() {
    for (Device& device : mDevices) {
        // An unplugged device was closed when its loss was reported and holds -1.
        if (device.fd >= 0) {
            close(device.fd);
        }
    }
    mDevices.clear();
    mNextDevice = 0;
}

bool LinuxManyMouse::pollEvent(ManyMouseEvent& event) {
    // Start each poll at the device after the one that gave the last event, so that a busy
    // device cannot starve the others.
    const unsigned int count = static_cast<unsigned int>(mDevices.size());
    for (unsigned int i = 0; i < count; ++i) {
        // With 3 devices and a start of 2, the order is 2, 0, 1. With none, the loop body never
        // runs, so there is no division by zero.
        const unsigned int index = (mNextDevice + i) % count;
        if (readDevice(index, event)) {
            mNextDevice = (index + 1) % count;
            return true;
        }
    }
    return false;
}

bool LinuxManyMouse::readDevice(unsigned int index, ManyMouseEvent& event) {
    Device& device = mDevices[index];
    if (device.fd < 0) {
        return false;
    }
    for (;;) {
        input_event raw;
        const ssize_t got = read(device.fd, &raw, sizeof raw);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return false;
            }
            // The device went away (unplugged): report it once and stop reading it.
            close(device.fd);
            // The entry stays in the list, so the other devices keep their indexes.
            device.fd = -1;
            event = ManyMouseEvent();
            event.type = ManyMouseEvent::DISCONNECT;
            event.device = index;
            return true;
        }
        if (got != static_cast<ssize_t>(sizeof raw)) {
            // End of a recorded stream, or a torn record at its end: nothing more to read.
            return false;
        }
        // Reset for every record, even one that is then skipped: after a false return the caller's
        // event may have changed and means nothing.
        event = ManyMouseEvent();
        event.device = index;
        event.value = raw.value;
        switch (raw.type) {
        case EV_REL:
            if (raw.code == REL_X || raw.code == REL_Y) {
                event.type = ManyMouseEvent::RELATIVE_MOTION;
                event.item = raw.code == REL_X ? 0 : 1;
                return true;
            }
            if (raw.code == REL_WHEEL || raw.code == REL_HWHEEL) {
                event.type = ManyMouseEvent::SCROLL;
                event.item = raw.code == REL_WHEEL ? 0 : 1;
                return true;
            }
            break;
        case EV_ABS:
            if (raw.code == ABS_X || raw.code == ABS_Y) {
                const int axis = raw.code == ABS_X ? 0 : 1;
                event.type = ManyMouseEvent::ABSOLUTE_MOTION;
                event.item = static_cast<unsigned int>(axis);
                // The range was read once, at init.
                event.minValue = device.caps.absMin[axis];
                event.maxValue = device.caps.absMax[axis];
                return true;
            }
            break;
        case EV_KEY:
            // Value 2 is the kernel's auto-repeat of a held key: not a new press.
            if (raw.code >= BTN_MOUSE && raw.code <= BTN_TASK &&
                (raw.value == 0 || raw.value == 1)) {
                event.type = ManyMouseEvent::BUTTON;
                // Button codes are consecutive from BTN_MOUSE, which equals BTN_LEFT, so BTN_RIGHT
                // gives 1.
                event.item = static_cast<unsigned int>(raw.code - BTN_MOUSE);
                return true;
            }
            break;
        // Leaves only the switch: records such as EV_SYN are dropped and the loop reads the next
        // one.
        default:
            break;
        }
    }
}

} // namespace Tesk

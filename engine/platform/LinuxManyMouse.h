#pragma once
// Reads up to several mice directly from the Linux event devices, each as its own device
// index, so that more than one cursor can be steered at once.
//
// Three operations: init (enumerates the devices and returns how many mice it found, 0 when
// none), pollEvent (takes one pending event without blocking) and quit (closes everything;
// init may be called again afterwards). Devices are the files named "event<N>" in the device
// folder, taken in numeric order of N; a device is kept when it reports relative or absolute
// X and Y motion and a left button. Its index is its place among the kept devices.
//
// The device folder and the capability probe are injectable so that recorded streams of
// `struct input_event` in plain files can stand in for real devices. Main thread only.
#include <functional>
#include <string>
#include <vector>

namespace Tesk {

struct ManyMouseEvent {
    enum Type {
        ABSOLUTE_MOTION = 0,
        RELATIVE_MOTION = 1,
        BUTTON = 2,
        SCROLL = 3,
        DISCONNECT = 4,
    };
    int type = 0;
    unsigned int device = 0;
    // Motion: 0 x, 1 y. Button: 0 left, 1 right, 2 middle, then the further mouse buttons.
    // Scroll: 0 the vertical wheel, 1 the horizontal one.
    unsigned int item = 0;
    int value = 0;
    // The axis range of an absolute motion; 0 otherwise.
    int minValue = 0;
    int maxValue = 0;
};

class LinuxManyMouse {
public:
    static constexpr int MAX_DEVICES = 32;

    struct Capabilities {
        bool relativeXY = false;
        bool absoluteXY = false;
        bool leftButton = false;
        int absMin[2] = {0, 0};
        int absMax[2] = {0, 0};
    };
    // Fills the capabilities of the open device `fd` (at `path`); false when it cannot tell.
    using Probe = std::function<bool(int fd, const std::string& path, Capabilities& out)>;

    explicit LinuxManyMouse(std::string deviceFolder = "/dev/input", Probe probe = Probe());
    ~LinuxManyMouse();
    LinuxManyMouse(const LinuxManyMouse&) = delete;
    LinuxManyMouse& operator=(const LinuxManyMouse&) = delete;

    int init();
    bool pollEvent(ManyMouseEvent& event);
    void quit();

    int getNumDevices() const { return static_cast<int>(mDevices.size()); }
    const std::string& getDevicePath(int index) const { return mDevices[index].path; }

    // The probe used for real devices: the kernel's capability bits and axis ranges.
    static bool probeEventDevice(int fd, const std::string& path, Capabilities& out);

private:
    struct Device {
        std::string path;
        int fd = -1;
        Capabilities caps;
    };
    // Reads events of one device until one translates; true when `event` was filled.
    bool readDevice(unsigned int index, ManyMouseEvent& event);

    std::string mFolder;
    Probe mProbe;
    std::vector<Device> mDevices;
    unsigned int mNextDevice = 0;
};

} // namespace Tesk

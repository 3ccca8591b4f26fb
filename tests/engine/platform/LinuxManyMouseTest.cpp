/*
 * Plays recorded input events to LinuxManyMouse and checks which devices it accepts as mice and
 * how it translates their records. record() writes a device file into a temporary folder and notes
 * its capabilities in mCaps, which probe() serves in place of the kernel. A test records its
 * devices first, then builds a LinuxManyMouse on the folder, calls init() for the number of mice,
 * and polls the events out with drain(). The order of the files' names decides the device index
 * that events carry.
 */
#include "engine/platform/LinuxManyMouse.h"

#include "InputEventRecord.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <linux/input.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using Tesk::LinuxManyMouse;
using Tesk::ManyMouseEvent;

namespace {

const auto raw = inputEventRecord;

// A folder of recorded devices: each file holds `struct input_event` records, and the
// capabilities a real device would report come from a table keyed by file name.
class RecordedDevices : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with an empty
        // mFolder.
        ASSERT_TRUE(mTemp.made());
        mFolder = mTemp.path();
    }
    // Writes the whole records, then tornBytes zero bytes that stand for a record cut short. With
    // no events the file is empty but still exists, so it can be found as a device.
    void record(const std::string& name, const std::vector<input_event>& events,
                LinuxManyMouse::Capabilities caps, size_t tornBytes = 0) {
        const std::string path = mFolder + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        // A failure here returns from record() only; the calling test goes on without this device.
        ASSERT_NE(nullptr, f);
        if (!events.empty()) {
            std::fwrite(events.data(), sizeof(input_event), events.size(), f);
        }
        const std::vector<char> torn(tornBytes, 0);
        if (tornBytes > 0) {
            std::fwrite(torn.data(), 1, tornBytes, f);
        }
        std::fclose(f);
        mCaps[path] = caps;
    }
    LinuxManyMouse::Probe probe() {
        // The lambda looks in mCaps when it is called, so devices recorded after probe() count
        // too. It holds a pointer to the fixture and must not outlive it. An unknown path gives
        // false and leaves out untouched.
        return [this](int, const std::string& path, LinuxManyMouse::Capabilities& out) {
            auto it = mCaps.find(path);
            if (it == mCaps.end()) {
                return false;
            }
            out = it->second;
            return true;
        };
    }
    // These two capabilities are enough for a mouse; relative motion without the left button is
    // not, as the noButton device shows.
    static LinuxManyMouse::Capabilities relativeMouse() {
        LinuxManyMouse::Capabilities caps;
        caps.relativeXY = true;
        caps.leftButton = true;
        return caps;
    }
    // The axes have different ranges, and Y starts below zero, so swapped axes or an assumed
    // minimum of 0 would show up.
    static LinuxManyMouse::Capabilities tablet() {
        LinuxManyMouse::Capabilities caps;
        caps.absoluteXY = true;
        caps.leftButton = true;
        caps.absMin[0] = 0;
        caps.absMax[0] = 1000;
        caps.absMin[1] = -50;
        caps.absMax[1] = 50;
        return caps;
    }
    std::vector<ManyMouseEvent> drain(LinuxManyMouse& mice) {
        std::vector<ManyMouseEvent> events;
        ManyMouseEvent event;
        // The limit ends the loop if pollEvent never returns false. On reaching it, the event just
        // polled is dropped.
        while (mice.pollEvent(event) && events.size() < 1000) {
            events.push_back(event);
        }
        return events;
    }

    TempDir mTemp{"evdev"};
    std::string mFolder;
    std::map<std::string, LinuxManyMouse::Capabilities> mCaps;
};

} // namespace

TEST_F(RecordedDevices, KeepsMiceInNumericOrderAndSkipsOtherDevices) {
    LinuxManyMouse::Capabilities keyboard;
    LinuxManyMouse::Capabilities noButton;
    noButton.relativeXY = true;
    record("event10", {}, relativeMouse());
    record("event2", {}, tablet());
    record("event1", {}, keyboard);
    record("event3", {}, noButton);
    record("event0", {}, relativeMouse());
    // This device and the next have a mouse's capabilities, so only their names can rule them out:
    // one has no number, the other a different prefix.
    record("eventx", {}, relativeMouse());
    record("mouse0", {}, relativeMouse());

    LinuxManyMouse mice(mFolder, probe());
    ASSERT_EQ(3, mice.init());
    // Sorting the names as text would put event10 before event2.
    EXPECT_EQ(mFolder + "/event0", mice.getDevicePath(0));
    EXPECT_EQ(mFolder + "/event2", mice.getDevicePath(1));
    EXPECT_EQ(mFolder + "/event10", mice.getDevicePath(2));
    mice.quit();
    EXPECT_EQ(0, mice.getNumDevices());
}

TEST_F(RecordedDevices, TranslatesRelativeMotionButtonsAndWheel) {
    // Four of the 13 records give no event: the SYN and MSC ones, the key that is no mouse button,
    // and the left button's value 2, which is the kernel's auto-repeat. That leaves the nine
    // expected below.
    record("event0",
           {raw(EV_REL, REL_X, 5), raw(EV_REL, REL_Y, -3), raw(EV_SYN, SYN_REPORT, 0),
            raw(EV_KEY, BTN_LEFT, 1), raw(EV_KEY, BTN_LEFT, 2), raw(EV_KEY, BTN_LEFT, 0),
            raw(EV_KEY, BTN_RIGHT, 1), raw(EV_KEY, BTN_MIDDLE, 1), raw(EV_KEY, BTN_SIDE, 1),
            raw(EV_KEY, KEY_A, 1), raw(EV_REL, REL_WHEEL, -1), raw(EV_REL, REL_HWHEEL, 2),
            raw(EV_MSC, MSC_SCAN, 9)},
           relativeMouse());
    LinuxManyMouse mice(mFolder, probe());
    ASSERT_EQ(1, mice.init());
    const std::vector<ManyMouseEvent> events = drain(mice);
    struct Expected {
        int type;
        unsigned item;
        int value;
    };
    const Expected expected[] = {
        {ManyMouseEvent::RELATIVE_MOTION, 0, 5}, {ManyMouseEvent::RELATIVE_MOTION, 1, -3},
        {ManyMouseEvent::BUTTON, 0, 1},          {ManyMouseEvent::BUTTON, 0, 0},
        {ManyMouseEvent::BUTTON, 1, 1},          {ManyMouseEvent::BUTTON, 2, 1},
        {ManyMouseEvent::BUTTON, 3, 1},          {ManyMouseEvent::SCROLL, 0, -1},
        {ManyMouseEvent::SCROLL, 1, 2},
    };
    // This has to be fatal, because the loop indexes both arrays by the same count.
    ASSERT_EQ(sizeof expected / sizeof expected[0], events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(expected[i].type, events[i].type) << i;
        EXPECT_EQ(expected[i].item, events[i].item) << i;
        EXPECT_EQ(expected[i].value, events[i].value) << i;
        EXPECT_EQ(0u, events[i].device) << i;
    }
}

TEST_F(RecordedDevices, AbsoluteMotionCarriesTheAxisRange) {
    record("event4",
           {raw(EV_ABS, ABS_X, 250), raw(EV_ABS, ABS_Y, 10), raw(EV_ABS, ABS_PRESSURE, 7)},
           tablet());
    LinuxManyMouse mice(mFolder, probe());
    ASSERT_EQ(1, mice.init());
    const std::vector<ManyMouseEvent> events = drain(mice);
    // The pressure record is dropped, as only the X and Y axes count as motion.
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(ManyMouseEvent::ABSOLUTE_MOTION, events[0].type);
    EXPECT_EQ(0u, events[0].item);
    // The value arrives unscaled, with the range from the capabilities beside it, so 250 of 0 to
    // 1000 is for the receiver to convert.
    EXPECT_EQ(250, events[0].value);
    EXPECT_EQ(0, events[0].minValue);
    EXPECT_EQ(1000, events[0].maxValue);
    EXPECT_EQ(1u, events[1].item);
    EXPECT_EQ(-50, events[1].minValue);
    EXPECT_EQ(50, events[1].maxValue);
}

TEST_F(RecordedDevices, EventsOfSeveralMiceCarryTheirIndexAndAlternate) {
    record("event0", {raw(EV_REL, REL_X, 1), raw(EV_REL, REL_X, 2)}, relativeMouse());
    record("event1", {raw(EV_REL, REL_X, 10), raw(EV_REL, REL_X, 20)}, relativeMouse());
    LinuxManyMouse mice(mFolder, probe());
    ASSERT_EQ(2, mice.init());
    const std::vector<ManyMouseEvent> events = drain(mice);
    ASSERT_EQ(4u, events.size());
    // The mice take turns, giving 1, 10, 2, 20. Emptying the first device before the second would
    // give 1, 2, 10, 20 and let a busy mouse hold up the others.
    EXPECT_EQ(0u, events[0].device);
    EXPECT_EQ(1, events[0].value);
    EXPECT_EQ(1u, events[1].device);
    EXPECT_EQ(10, events[1].value);
    EXPECT_EQ(0u, events[2].device);
    EXPECT_EQ(1u, events[3].device);
}

TEST_F(RecordedDevices, TornRecordAtTheEndIsIgnored) {
    record("event0", {raw(EV_REL, REL_X, 1)}, relativeMouse(), sizeof(input_event) / 2);
    LinuxManyMouse mice(mFolder, probe());
    ASSERT_EQ(1, mice.init());
    EXPECT_EQ(1u, drain(mice).size());
    ManyMouseEvent event;
    // The half record must not turn into an event on a later poll either.
    EXPECT_FALSE(mice.pollEvent(event));
}

TEST_F(RecordedDevices, NoDevicesFindsNoMice) {
    LinuxManyMouse empty(mFolder, probe());
    EXPECT_EQ(0, empty.init());
    ManyMouseEvent event;
    EXPECT_FALSE(empty.pollEvent(event));
    // A folder that does not exist counts as zero mice, just like an empty one, and not as an
    // error value.
    LinuxManyMouse missing(mFolder + "/absent");
    EXPECT_EQ(0, missing.init());
}

TEST_F(RecordedDevices, KernelProbeRejectsPlainFiles) {
    // Without the injected probe, a recorded file answers no capability request.
    record("event0", {raw(EV_REL, REL_X, 1)}, relativeMouse());
    // The file's name and records are those of an accepted mouse in the other tests, so the
    // refusal comes from the default probe alone.
    LinuxManyMouse mice(mFolder);
    EXPECT_EQ(0, mice.init());
}

/*
 * Checks centered_position against cases that give a monitor's origin and size, a window size, and
 * the expected top-left corner, including monitors away from the origin and windows larger than
 * their monitor.
 */
#include "desktop/window/window_centering.hpp"

#include <gtest/gtest.h>

namespace korvu::desktop {
namespace {

struct CenteringCase {
    const char* name;
    MonitorGeometry monitor;
    WindowSize window;
    WindowPosition expected;
};

TEST(CenteredPosition, PlacesTheWindowInTheMiddleOfThePrimaryMonitor) {
    // Each offset is half of the monitor size minus the window size, truncated toward zero: 1080 +
    // (600 - 701) / 2 gives 1080 - 50 = 1030.
    const CenteringCase cases[] = {
        {"full HD at the origin", {0, 0, 1920, 1080}, {1000, 700}, {460, 190}},
        {"odd sizes truncate the halves", {0, 0, 1920, 1080}, {1001, 701}, {459, 189}},
        {"monitor left of the origin", {-1440, 0, 1440, 900}, {1000, 700}, {-1220, 100}},
        {"window wider than the monitor", {0, 0, 1440, 900}, {1601, 700}, {-80, 100}},
        {"window taller than a monitor below", {0, 1080, 800, 600}, {400, 701}, {200, 1030}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(centered_position(c.monitor, c.window), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace korvu::desktop

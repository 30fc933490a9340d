#pragma once

#include <cstdint>

namespace korvu::desktop {

// Geometry in physical pixels: a monitor's top-left corner in the desktop's
// coordinate space (may be negative) and its size.
struct MonitorGeometry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct WindowSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct WindowPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const WindowPosition&) const = default;
};

// Where a window of `window` outer size sits centred on `monitor`: half the
// signed difference of the sizes (truncated toward zero) from the monitor's corner.
WindowPosition centered_position(const MonitorGeometry& monitor, const WindowSize& window);

}  // namespace korvu::desktop

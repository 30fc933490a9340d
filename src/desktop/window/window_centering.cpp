/*
 * Centres a window on a monitor. A window larger than the monitor gets a negative offset: on a
 * 1920-wide monitor, a 2000-wide window lands at x−40.
 */
#include "desktop/window/window_centering.hpp"

namespace korvu::desktop {

WindowPosition centered_position(const MonitorGeometry& monitor, const WindowSize& window) {
    const auto dx = static_cast<std::int32_t>(monitor.width - window.width);
    const auto dy = static_cast<std::int32_t>(monitor.height - window.height);
    return {monitor.x + dx / 2, monitor.y + dy / 2};
}

}  // namespace korvu::desktop

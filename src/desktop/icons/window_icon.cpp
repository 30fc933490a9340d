/*
 * Wraps the build-generated pixel array as an RgbaImage view without copying, with the byte size
 * derived as width times height times four.
 */
#include "desktop/icons/window_icon.hpp"

#include "desktop/icons/window_icon_pixels.hpp"

namespace korvu::desktop {

RgbaImage default_window_icon() {
    return {reinterpret_cast<const std::uint8_t*>(detail::window_icon_rgba),
            static_cast<std::size_t>(detail::window_icon_width) * detail::window_icon_height * 4,
            detail::window_icon_width, detail::window_icon_height};
}

}  // namespace korvu::desktop

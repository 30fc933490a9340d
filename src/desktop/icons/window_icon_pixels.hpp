#pragma once

// The window icon's pixels, defined in a source that the build generates.

namespace korvu::desktop::detail {

extern const int window_icon_width;
extern const int window_icon_height;
extern const unsigned char window_icon_rgba[];

}  // namespace korvu::desktop::detail

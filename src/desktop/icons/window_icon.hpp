#pragma once

// The application's default window icon, also the tray icon: the Korvu Print
// badge on a transparent background, rendered from icons/korvu-print.svg at
// build time and stored uncompressed in read-only data.

#include <cstddef>
#include <cstdint>

namespace korvu::desktop {

// 8-bit RGBA, 4 bytes per pixel in the order red, green, blue, alpha (not
// premultiplied); rows from the top, each row from the left.
struct RgbaImage {
    const std::uint8_t* pixels;
    std::size_t size;  // width * height * 4
    int width;
    int height;
};

// The 559 by 566 icon (1,265,576 bytes); the pixels lie where the program keeps
// them and are never copied.
RgbaImage default_window_icon();

}  // namespace korvu::desktop

// The default window icon as the program carries it.

#include "desktop/icons/window_icon.hpp"

#include <gtest/gtest.h>

namespace {

using korvu::desktop::default_window_icon;

TEST(WindowIcon, IsThe559By566RgbaImage) {
    const auto icon = default_window_icon();
    EXPECT_EQ(icon.width, 559);
    EXPECT_EQ(icon.height, 566);
    EXPECT_EQ(icon.size, 1'265'576u);
    ASSERT_NE(icon.pixels, nullptr);
    // Read from where it lies, never copied.
    EXPECT_EQ(default_window_icon().pixels, icon.pixels);
}

TEST(WindowIcon, ShowsAnOpaqueBadgeOnATransparentGround) {
    const auto icon = default_window_icon();
    auto alpha = [&](int x, int y) {
        return icon.pixels[(std::size_t(y) * icon.width + x) * 4 + 3];
    };
    // The corners lie outside the round badge, its middle inside.
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(icon.width - 1, 0), 0);
    EXPECT_EQ(alpha(0, icon.height - 1), 0);
    EXPECT_EQ(alpha(icon.width - 1, icon.height - 1), 0);
    EXPECT_EQ(alpha(icon.width / 2, icon.height / 2), 255);
    EXPECT_EQ(alpha(icon.width / 2, 40), 255);

    std::size_t transparent = 0, opaque = 0, transparent_with_colour = 0;
    for (std::size_t i = 0; i < icon.size; i += 4) {
        const auto* p = icon.pixels + i;
        if (p[3] == 0) {
            ++transparent;
            if (p[0] || p[1] || p[2]) ++transparent_with_colour;
        }
        if (p[3] == 255) ++opaque;
    }
    const std::size_t pixels = icon.size / 4;
    // A circle fills about pi/4 of its square.
    EXPECT_GT(opaque, pixels * 6 / 10);
    EXPECT_GT(transparent, pixels / 10);
    EXPECT_EQ(transparent_with_colour, 0u);
}

TEST(WindowIcon, ColoursAreNotPremultiplied) {
    // On the antialiased rim a premultiplied colour would darken with the
    // alpha; the badge's colour keeps its brightness there.
    const auto icon = default_window_icon();
    const int y = icon.height / 2;
    int rim_pixels = 0;
    for (int x = 0; x < icon.width / 4; ++x) {
        const auto* p = icon.pixels + (std::size_t(y) * icon.width + x) * 4;
        if (p[3] > 0 && p[3] < 128) {
            ++rim_pixels;
            EXPECT_GT(std::max({p[0], p[1], p[2]}), 100) << "x " << x;
        }
    }
    EXPECT_GT(rim_pixels, 0);
}

}  // namespace

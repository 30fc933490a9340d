#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "desktop/icons/window_icon.hpp"

namespace korvu::desktop {

// The label of the application's one window.
inline constexpr std::string_view kMainWindowLabel = "main";

// The application's identity, as the application-information operations report it.
struct AppIdentity {
    std::string product_name;
    std::string version;
    std::string identifier;
};

// The settings of the application's one window. Sizes in logical pixels.
struct WindowSettings {
    std::string label;
    std::string title;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The smallest size the window can be given; 0 for no bound.
    std::uint32_t min_width = 0;
    std::uint32_t min_height = 0;
    bool decorations = true;
    bool transparent = false;
    bool visible = true;
    bool focus = true;
    bool page_zoom_hotkeys = true;
};

// The address opener's settings: whether its open operation is switched on.
struct OpenerSettings {
    bool open = false;
};

// The fixed description of the application, built once per process from
// constants and read-only afterwards.
struct AppContext {
    AppIdentity identity;
    WindowSettings window;
    OpenerSettings opener;
    // The window and tray icon, where the build put it.
    RgbaImage window_icon{};
};

// Assembles the context from constants; no input or output.
AppContext build_generated_context();

}  // namespace korvu::desktop

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
    std::string start_page;  // a path of the asset table, without its leading "/"
    std::string title;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool decorations = true;
    bool transparent = false;
    bool shadow = true;
    bool resizable = true;
    bool visible = true;
    bool focus = true;
    bool page_zoom_hotkeys = true;
};

// The address opener's settings: whether its open operation is switched on.
struct OpenerSettings {
    bool open = false;
};

// An 8-bit RGBA image, rows from the top; the pixels stay where the build put them.
struct RgbaImageView {
    std::span<const std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The package information.
struct PackageInfo {
    std::string name;
    std::string version;
    std::string description;
    std::string authors;
};

// Answers a file of the embedded web interface by its request path ("/index.html").
using AssetLookup = std::optional<std::vector<std::uint8_t>> (*)(std::string_view path);

// The fixed description of the application, built once per process from
// constants and read-only afterwards.
struct AppContext {
    AppIdentity identity;
    WindowSettings window;
    OpenerSettings opener;
    AssetLookup assets = nullptr;
    std::optional<RgbaImageView> default_window_icon;
    PackageInfo package;
};

// Assembles the context from constants; no input or output.
AppContext build_generated_context();

// Builds the context on a new thread with an 8 MiB stack and waits for it. A
// thread that cannot be started is fatal.
AppContext run_context_builder();

}  // namespace korvu::desktop

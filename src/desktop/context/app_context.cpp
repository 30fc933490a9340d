#include "desktop/context/app_context.hpp"

namespace korvu::desktop {

AppContext build_generated_context() {
    AppContext context;
    context.identity = {"korvu-zrb", "0.1.0", "com.korvu.korvu-zrb"};
    context.window = WindowSettings{
        .label = std::string(kMainWindowLabel),
        .title = "korvu-zrb",
        .width = 1000,
        .height = 700,
        // The least at which every control of the interface, in English and
        // Arabic, is on screen or in a part that scrolls: the dashboard's
        // header with a name of up to 180 px beside clock, title and buttons,
        // and its sidebar's four items without scrolling.
        .min_width = 720,
        .min_height = 480,
        .decorations = false,
        .transparent = true,
        .visible = true,
        .focus = true,
        .page_zoom_hotkeys = false,
    };
    context.opener = {.open = true};
    context.window_icon = default_window_icon();
    return context;
}

}  // namespace korvu::desktop

#include "desktop/context/app_context.hpp"

#include "desktop/context/embedded_resources.hpp"
#include "shell/startup/large_stack_thread.hpp"

namespace korvu::desktop {

AppContext build_generated_context() {
    AppContext context;
    context.identity = {"korvu-zrb", "0.1.0", "com.korvu.korvu-zrb"};
    context.window = WindowSettings{
        .label = std::string(kMainWindowLabel),
        .start_page = "index.html",
        .title = "korvu-zrb",
        .width = 1000,
        .height = 700,
        .decorations = false,
        .transparent = true,
        .shadow = true,
        .resizable = true,
        .visible = true,
        .focus = true,
        .page_zoom_hotkeys = false,
    };
    context.opener = {.open = true};
    context.assets = embedded_asset_lookup();
    context.default_window_icon = embedded_window_icon();
    context.package = {"korvu-zrb", "0.1.0", "Korvu plugin to print directly from browser",
                       "Korvu"};
    return context;
}

AppContext run_context_builder() {
    std::optional<AppContext> built;
    shell::run_on_large_stack([&built] { built = build_generated_context(); });
    return std::move(*built);
}

}  // namespace korvu::desktop

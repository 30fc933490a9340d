#pragma once

// Drives the tray application's tray menu and looks at its window on a
// private desktop (DesktopSession).

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/process/process_runner.hpp"
#include "desktop/desktop_session.hpp"
#include "support/wait_for.hpp"

namespace korvu::test {

// The number of distinct colours inside a box of a screenshot.
inline int colours_in(const std::string& png, const test::WindowBox& box) {
    auto outcome =
        process::run("convert",
                     {png, "-crop",
                      std::to_string(box.width) + "x" + std::to_string(box.height) + "+" +
                          std::to_string(box.x) + "+" + std::to_string(box.y),
                      "-format", "%k", "info:"},
                     {process::Stream::Null, process::Stream::Capture, process::Stream::Null});
    if (!outcome || !outcome->success()) return 0;
    return std::stoi(outcome->output);
}

// Opens the tray menu: a left click on the tray icon (the only icon in the
// tray host's panel). Answers the menu's window (a small viewable window other
// than the tray host's; its name is not always set by the time it shows), or
// nothing when none showed within `timeout`.
inline std::optional<WindowBox> open_tray_menu(
    DesktopSession& desktop, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto panels = desktop.find_windows("^panel$");
    if (panels.empty()) return std::nullopt;
    const WindowBox& panel = panels.front();
    desktop.click(panel.x + panel.width / 2, panel.y + panel.height / 2);
    std::optional<WindowBox> menu;
    wait_for(
        [&] {
            for (const auto& box : desktop.all_windows()) {
                if (box.width >= 50 && box.width < 400 && box.height >= 30 && box.height < 200 &&
                    box.x > panel.x - 400 && box.y < panel.y + 200 &&
                    desktop.viewable(std::to_string(box.id))) {
                    menu = box;
                }
            }
            return menu.has_value();
        },
        timeout);
    return menu;
}

// Chooses an item of the tray menu by its place (Open App, Settings, Quit).
inline void choose_tray_item(DesktopSession& desktop, int index) {
    const auto menu = open_tray_menu(desktop);
    ASSERT_TRUE(menu.has_value()) << "the menu did not open"
                                  << (desktop.screenshot(KORVU_ARTIFACT_DIR
                                                         "/tray-menu-missing.png")
                                          ? " (screenshot kept)"
                                          : "");
    desktop.click(menu->x + menu->width / 2, menu->y + menu->height * (2 * index + 1) / 6);
    wait_for([&] { return !desktop.viewable(std::to_string(menu->id)); }, std::chrono::seconds(5));
}

}  // namespace korvu::test

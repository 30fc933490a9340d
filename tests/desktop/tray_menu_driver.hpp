#pragma once

// Drives the tray application's tray menu and looks at its window on a
// private desktop (DesktopSession).

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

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

// The tray icons: windows that the tray host has docked into its panel (the
// panel holds nothing else of any size), one per place (the host may wrap an
// icon in a window of the same box). Empty while the host has docked none.
inline std::vector<WindowBox> docked_tray_icons(const DesktopSession& desktop) {
    std::vector<WindowBox> icons;
    const auto panels = desktop.find_windows("^panel$");
    if (panels.empty()) return icons;
    const WindowBox& panel = panels.front();
    for (const auto& box : desktop.all_windows()) {
        if (box.id != panel.id && box.width >= 8 && box.height >= 8 && box.x >= panel.x &&
            box.x + box.width <= panel.x + panel.width && box.y >= panel.y &&
            box.y + box.height <= panel.y + panel.height &&
            desktop.viewable(std::to_string(box.id)) &&
            std::none_of(icons.begin(), icons.end(), [&](const WindowBox& icon) {
                return icon.x == box.x && icon.y == box.y && icon.width == box.width &&
                       icon.height == box.height;
            })) {
            icons.push_back(box);
        }
    }
    return icons;
}

// The tray icon; nothing while the tray host has not docked it yet.
inline std::optional<WindowBox> docked_tray_icon(const DesktopSession& desktop) {
    const auto icons = docked_tray_icons(desktop);
    if (icons.empty()) return std::nullopt;
    return icons.front();
}

// Opens the tray menu: a left click on the tray icon once the tray host shows
// it. Answers the menu's window (a small viewable window near the tray; its
// name is not always set by the time it shows), or nothing when none showed
// within `timeout`. When the first click shows nothing for half of `timeout`
// (seen once on a loaded machine, with no sign of why), it clicks once more
// and says so on standard error.
inline std::optional<WindowBox> open_tray_menu(
    DesktopSession& desktop, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    std::optional<WindowBox> icon;
    if (!wait_for([&] { return (icon = docked_tray_icon(desktop)).has_value(); }, timeout)) {
        return std::nullopt;
    }
    std::optional<WindowBox> menu;
    const auto menu_shows = [&] {
        for (const auto& box : desktop.all_windows()) {
            if (box.width >= 50 && box.width < 400 && box.height >= 30 && box.height < 200 &&
                box.x > icon->x - 400 && box.y < icon->y + 200 &&
                desktop.viewable(std::to_string(box.id))) {
                menu = box;
            }
        }
        return menu.has_value();
    };
    for (int click = 1; click <= 2 && !menu; ++click) {
        if (click == 2) std::cerr << "the tray menu did not open on the first click; clicking again\n";
        desktop.click(icon->x + icon->width / 2, icon->y + icon->height / 2);
        wait_for(menu_shows, timeout / 2);
    }
    return menu;
}

// What a test says when the menu did not open: whether the icon was docked,
// and where a picture of the screen is kept.
inline std::string tray_menu_missing(DesktopSession& desktop, const std::string& picture) {
    const auto icon = docked_tray_icon(desktop);
    std::string text = icon ? "the tray menu did not open on a click on the icon at " +
                                  std::to_string(icon->x) + "," + std::to_string(icon->y)
                            : std::string("the tray host never showed the icon");
    if (desktop.screenshot(KORVU_ARTIFACT_DIR "/" + picture)) text += " (see " + picture + ")";
    return text;
}

// Chooses an item of the tray menu by its place (Open App, Settings, Quit).
inline void choose_tray_item(DesktopSession& desktop, int index) {
    const auto menu = open_tray_menu(desktop);
    ASSERT_TRUE(menu.has_value()) << tray_menu_missing(desktop, "tray-menu-missing.png");
    desktop.click(menu->x + menu->width / 2, menu->y + menu->height * (2 * index + 1) / 6);
    wait_for([&] { return !desktop.viewable(std::to_string(menu->id)); }, std::chrono::seconds(5));
}

}  // namespace korvu::test

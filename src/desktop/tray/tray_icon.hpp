#pragma once

#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "core/common/result.hpp"

class QSystemTrayIcon;
class QObject;

namespace korvu::desktop {

// An item of the tray menu: the id its handler is told, and its text.
struct MenuItem {
    std::string id;
    std::string text;
};

// Builds a tray icon with `icon` and a menu of `items` in order; choosing an
// item calls `on_choice` with its id. The menu opens on a left click as well as
// on a right click. The icon is owned by `owner`. While the desktop has no
// system tray the icon waits: it shows once a tray host starts (and again
// when one is replaced). Fails when the icon is empty.
Result<QSystemTrayIcon*> build_tray_icon(const QImage& icon, const std::vector<MenuItem>& items,
                                         std::function<void(const std::string&)> on_choice,
                                         QObject* owner);

// Gives each item of `tray`'s menu the text of the item of `items` with its
// id; the menu reads from the right when the first text does (Arabic).
void set_tray_menu_texts(QSystemTrayIcon& tray, const std::vector<MenuItem>& items);

}  // namespace korvu::desktop

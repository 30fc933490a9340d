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
// on a right click. The icon is owned by `owner`. Fails when the system has no
// tray or the icon is empty.
Result<QSystemTrayIcon*> build_tray_icon(const QImage& icon, const std::vector<MenuItem>& items,
                                         std::function<void(const std::string&)> on_choice,
                                         QObject* owner);

}  // namespace korvu::desktop

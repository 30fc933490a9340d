#pragma once

#include <string>
#include <string_view>

namespace korvu::desktop {

// The texts the desktop layer shows by itself, outside the page: the close
// notification, the fields' edit menu, the tray menu and the tray tooltip. The
// page hands them over in the interface's language (setDesktopTexts on the web
// channel); until it does they are the English ones below. The tooltips hold
// the placeholders {address} and {reason}.
struct DesktopTexts {
    std::string notification_title = "Korvu Print";
    std::string notification_body = "App is now running in the system tray.";
    std::string menu_cut = "Cut";
    std::string menu_copy = "Copy";
    std::string menu_paste = "Paste";
    std::string menu_select_all = "Select all";
    std::string tray_open = "Open App";
    std::string tray_settings = "Settings";
    std::string tray_quit = "Quit";
    std::string tray_tooltip_serving = "Korvu Print: the bridge is serving on {address}";
    std::string tray_tooltip_not_serving = "Korvu Print: the bridge is not serving ({reason})";
};

// `current` with the page's texts laid over it: `texts_json` is an object
// named as the page names them (notificationTitle, menuCut, trayTooltipServing
// and so on); each of its members that is a non-empty string replaces that
// text. Anything else (other members, other types, text that is no JSON
// object) changes nothing.
DesktopTexts with_page_texts(DesktopTexts current, std::string_view texts_json);

// `text` with each "{name}" replaced by `value`.
std::string filled_in(std::string text, std::string_view name, std::string_view value);

}  // namespace korvu::desktop

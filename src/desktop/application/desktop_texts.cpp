/*
 * Lays the texts the page hands over onto the desktop's own texts and fills values into their
 * placeholders. with_page_texts pairs each JSON member name with a DesktopTexts member pointer and
 * copies only non-empty strings, so a partial or malformed hand-over keeps the earlier texts.
 * filled_in then puts a value, such as an address, into a chosen text.
 */
#include "desktop/application/desktop_texts.hpp"

#include <nlohmann/json.hpp>

namespace korvu::desktop {

DesktopTexts with_page_texts(DesktopTexts current, std::string_view texts_json) {
    // Parsing without exceptions gives a discarded value on bad JSON, which is not an object, so
    // the current texts come back unchanged.
    const auto given = nlohmann::json::parse(texts_json, nullptr, false);
    if (!given.is_object()) return current;
    const std::pair<const char*, std::string DesktopTexts::*> members[] = {
        {"notificationTitle", &DesktopTexts::notification_title},
        {"notificationBody", &DesktopTexts::notification_body},
        {"menuCut", &DesktopTexts::menu_cut},
        {"menuCopy", &DesktopTexts::menu_copy},
        {"menuPaste", &DesktopTexts::menu_paste},
        {"menuSelectAll", &DesktopTexts::menu_select_all},
        {"trayOpen", &DesktopTexts::tray_open},
        {"traySettings", &DesktopTexts::tray_settings},
        {"trayQuit", &DesktopTexts::tray_quit},
        {"trayTooltipServing", &DesktopTexts::tray_tooltip_serving},
        {"trayTooltipNotServing", &DesktopTexts::tray_tooltip_not_serving},
    };
    for (const auto& [name, member] : members) {
        const auto found = given.find(name);
        if (found == given.end() || !found->is_string()) continue;
        std::string text = found->get<std::string>();
        // An empty string keeps the earlier text, so a page without a translation never blanks an
        // entry.
        if (!text.empty()) current.*member = std::move(text);
    }
    return current;
}

std::string filled_in(std::string text, std::string_view name, std::string_view value) {
    const std::string placeholder = std::string("{") + std::string(name) + "}";
    // The search resumes after the inserted value, so a value holding the placeholder is not
    // replaced again; e.g. "{a}{a}" with a = "x{a}" gives "x{a}x{a}".
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

}  // namespace korvu::desktop

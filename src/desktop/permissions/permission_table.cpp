/*
 * Builds and queries the table that decides which built-in operations a page may call.
 * kGrantedOperations lists names by group, and main_window_permissions turns every name into its
 * own OperationKey with one Grant that requires window "main" and the application's scheme.
 * PermissionTable::check looks the key up and accepts the caller only when some grant's window
 * label and page scheme both match, reading the scheme with url_scheme.
 */
#include "desktop/permissions/permission_table.hpp"

#include <cctype>
#include <initializer_list>
#include <utility>

#include "desktop/assets/asset_scheme_handler.hpp"

namespace korvu::desktop {
namespace {

// One group's names; the group and each name together form one key.
struct GrantedGroup {
    std::string_view group;
    std::initializer_list<std::string_view> names;
};

// The operations granted to the main window, by group. The shell offers only
// some of them (see builtin_operations); the rest are granted but answered as
// not available.
const std::initializer_list<GrantedGroup> kGrantedOperations = {
    {"app", {"identifier", "name", "framework_version", "version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"notification",
     {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
      "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
      "register_action_types", "register_listener", "remove_active", "request_permission", "show"}},
    {"opener", {"open_path", "open_url", "reveal_item_in_dir"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"shell", {"open"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
      "set_visible"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {// queries
      "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
      "inner_position", "inner_size", "is_always_on_top", "is_closable", "is_decorated",
      "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
      "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
      "outer_position", "outer_size", "primary_monitor", "scale_factor", "theme", "title",
      // actions
      "close", "hide", "minimize", "show", "set_focus", "set_position", "set_size", "set_resizable",
      "start_dragging", "internal_toggle_maximize"}},
};

}  // namespace

std::string url_scheme(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
        scheme.push_back(static_cast<char>(std::tolower(u)));
    }
    // front() has a character to read here: a colon past position 0 means at least one character
    // was pushed.
    if (!std::isalpha(static_cast<unsigned char>(scheme.front()))) return {};
    return scheme;
}

Status PermissionTable::check(const OperationKey& key, std::string_view window_label,
                              std::string_view page_url) const {
    // Keys compare by group, then by name, so "menu:is_enabled" and "window:is_enabled" are
    // separate entries.
    const auto found = grants_.find(key);
    if (found == grants_.end())
        return failure(key.text() + " not allowed: the operation is not granted");
    // The scheme comes back lower-cased, so a page address written in any letter case can match a
    // grant's scheme written in lower case.
    const std::string scheme = url_scheme(page_url);
    // The window label is compared exactly, letter case included, and the first grant that meets
    // both conditions allows the call.
    for (const Grant& grant : found->second) {
        if (grant.window_label == window_label && grant.page_scheme == scheme) return {};
    }
    // Reached when the operation is granted but no grant fits this window and page, so the two
    // refusals carry different messages.
    return failure(key.text() + " not allowed on window \"" + std::string(window_label) +
                   "\" for the page " + std::string(page_url));
}

PermissionTable main_window_permissions() {
    std::map<OperationKey, std::vector<Grant>> grants;
    const Grant main_window_own_pages{std::string(kMainWindowLabel),
                                      std::string(AssetSchemeHandler::scheme_name)};
    for (const auto& group : kGrantedOperations) {
        for (auto name : group.names) {
            // operator[] creates the key's empty list the first time it is seen; a name listed
            // twice in one group would get two identical grants, which check treats as one.
            grants[{std::string(group.group), std::string(name)}].push_back(main_window_own_pages);
        }
    }
    // size() of the result counts distinct keys, one for each group and name pair.
    return PermissionTable(std::move(grants));
}

}  // namespace korvu::desktop

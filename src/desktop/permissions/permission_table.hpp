#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.hpp"

namespace korvu::desktop {

// The label of the application's one window.
inline constexpr std::string_view kMainWindowLabel = "main";

// A built-in operation: its group and its name within the group, written
// "group:name" ("window:minimize", "event:listen").
struct OperationKey {
    std::string group;
    std::string name;

    std::string text() const { return group + ":" + name; }
    auto operator<=>(const OperationKey&) const = default;
};

// One grant's conditions: the calling window's label must equal
// `window_label`, and the calling page must be served from `page_scheme`.
struct Grant {
    std::string window_label;
    std::string page_scheme;
};

// Which built-in operations the pages of which windows may call. Anything not
// in the table is refused.
class PermissionTable {
  public:
    explicit PermissionTable(std::map<OperationKey, std::vector<Grant>> grants)
        : grants_(std::move(grants)) {}

    // Allowed, or refused with a message naming the operation and the reason.
    // `page_url` is the address of the page that made the call.
    Status check(const OperationKey& key, std::string_view window_label,
                 std::string_view page_url) const;

    std::size_t size() const { return grants_.size(); }

  private:
    std::map<OperationKey, std::vector<Grant>> grants_;
};

// The table of the main window: every granted operation needs window "main"
// and a page of the application's own scheme.
PermissionTable main_window_permissions();

// The scheme of an absolute URL, lower-cased; empty when there is none.
std::string url_scheme(std::string_view url);

}  // namespace korvu::desktop

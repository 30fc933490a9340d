#pragma once

#include <optional>
#include <string>

namespace korvu {

// What a search for the companion extension in one browser found.
struct ExtensionStatus {
    bool installed = false;
    std::string browser_name;  // the browser key searched
    std::string extension_id;  // the identifier looked for
    std::string install_url;   // always empty: the user interface keeps the store pages
    std::optional<std::string> detected_path;  // what was found, absent when nothing
    bool install_supported = true;
    std::string message;

    bool operator==(const ExtensionStatus&) const = default;
};

// Compact JSON with the keys in declaration order; an absent path is null.
std::string extension_status_to_json(const ExtensionStatus& status);

}  // namespace korvu

#include "desktop/permissions/address_rules.hpp"

#include <array>
#include <regex>
#include <string>

namespace korvu::desktop {
namespace {

// A pattern whose only wildcard is a trailing "*".
bool matches_scope_pattern(std::string_view pattern, std::string_view url) {
    if (pattern.ends_with('*')) return url.starts_with(pattern.substr(0, pattern.size() - 1));
    return url == pattern;
}

}  // namespace

bool address_opener_accepts(std::string_view target) {
    // ECMAScript's \w is [A-Za-z0-9_], as in the rule's own language.
    static const std::regex rule(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
    return std::regex_search(target.begin(), target.end(), rule);
}

bool default_handler_scope_accepts(std::string_view url) {
    static constexpr std::array<std::string_view, 4> kScope = {"mailto:*", "tel:*", "http://*",
                                                               "https://*"};
    for (auto pattern : kScope) {
        if (matches_scope_pattern(pattern, url)) return true;
    }
    return false;
}

}  // namespace korvu::desktop

#include "desktop/permissions/address_rules.hpp"

#include <array>
#include <cctype>
#include <regex>
#include <string>

#include "desktop/assets/asset_scheme_handler.hpp"

namespace korvu::desktop {
namespace {

// A pattern whose only wildcard is a trailing "*".
bool matches_scope_pattern(std::string_view pattern, std::string_view url) {
    if (pattern.ends_with('*')) return url.starts_with(pattern.substr(0, pattern.size() - 1));
    return url == pattern;
}

// The scheme of an absolute URL, lower-cased; empty when there is none.
std::string url_scheme(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
        scheme.push_back(static_cast<char>(std::tolower(u)));
    }
    if (!std::isalpha(static_cast<unsigned char>(scheme.front()))) return {};
    return scheme;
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

bool is_app_page(std::string_view url) {
    return url_scheme(url) == AssetSchemeHandler::scheme_name;
}

}  // namespace korvu::desktop

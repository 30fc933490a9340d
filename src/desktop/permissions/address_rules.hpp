#pragma once

#include <string_view>

namespace korvu::desktop {

// The address opener's rule: a target is opened only when
// "^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+" matches it.
bool address_opener_accepts(std::string_view target);

// The default-handler scope: a URL is opened only when it matches one of
// "mailto:*", "tel:*", "http://*", "https://*" ("*" stands for any rest).
bool default_handler_scope_accepts(std::string_view url);

// Whether `url` is one of the application's own pages: its scheme, in any
// letter case, is the one the embedded interface is served from.
bool is_app_page(std::string_view url);

}  // namespace korvu::desktop

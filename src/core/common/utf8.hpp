#pragma once

#include <string>
#include <string_view>

namespace korvu {

// Decodes bytes as UTF-8, each invalid byte sequence replaced by U+FFFD (the
// maximal-subpart rule of Unicode, as lossy decoders commonly apply it).
std::string utf8_lossy(std::string_view bytes);

// Removes Unicode white space from both ends of UTF-8 text.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace korvu

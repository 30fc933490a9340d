#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvu {

// Decodes bytes as UTF-8, each invalid byte sequence replaced by U+FFFD (the
// maximal-subpart rule of Unicode, as lossy decoders commonly apply it).
std::string utf8_lossy(std::string_view bytes);

// Decodes the UTF-8 sequence at `pos` and moves `pos` past it. An invalid
// sequence answers nothing and moves `pos` past its maximal invalid subpart
// (the part utf8_lossy replaces with one U+FFFD).
std::optional<char32_t> next_code_point(std::string_view text, size_t& pos);

// A path as text for messages and JSON: its bytes as UTF-8, each invalid
// sequence replaced by U+FFFD.
std::string display_path(const std::filesystem::path& path);

// Whether a code point is Unicode white space (White_Space property).
bool is_unicode_whitespace(char32_t c);

// Removes Unicode white space from both ends of UTF-8 text.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace korvu

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvu {

// Text in double quotes the way diagnostics show a text value: a quotation
// mark and a reverse solidus escaped with a reverse solidus, "\0", "\t", "\r"
// and "\n" for those controls, "\u{hex}" for the other characters that do not
// print (controls, separators other than the blank, format characters,
// combining marks, private-use characters, noncharacters). Bytes that are not
// UTF-8 pass through as they are.
std::string quoted_debug_text(std::string_view text);

// `text` with every control byte replaced by '?', for putting peer-supplied
// text (a header value, a command name) into a diagnostic line, which then
// can neither end early nor carry terminal escape sequences.
std::string printable(std::string_view text);

// printable(text) cut after its first `max_chars` characters (a UTF-8
// sequence, or an invalid one, counts as one and is never split), the cut
// marked by "…" and the whole value's length: "<first characters>… (60000
// bytes)". Text of at most `max_chars` characters comes back whole, unmarked.
// A peer-supplied value of any size so makes a line of bounded length.
std::string printable_clipped(std::string_view text, std::size_t max_chars);

}  // namespace korvu

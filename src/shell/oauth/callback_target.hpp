#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/result.hpp"

namespace korvu::oauth {

// The origin a callback's request target is read against.
inline constexpr std::string_view kCallbackOrigin = "http://127.0.0.1:5173";

// The query fields of a callback, decoded; a later field replaces an earlier one
// of the same name.
using CallbackFields = std::map<std::string, std::string>;

// Reads a request target as a browser reads kCallbackOrigin followed by it:
// origin-form ("/auth?code=..") and query-only targets parse; absolute-form
// targets and "*" run into the port and fail with the parser's text. Characters
// a browser would percent-encode in the path, query and fragment are accepted
// as it accepts them. The query is decoded as a form: "+" is a blank, percent
// escapes are decoded in names and values, invalid UTF-8 becomes U+FFFD.
Result<CallbackFields> parse_callback_query(std::string_view target);

// The outcome of a callback: the "code" field's value (even an empty one),
// else "OAuth error: {error}", else "Missing authorization code". With an
// `expected_state`, a callback whose "state" field is missing or differs fails
// first with "OAuth state mismatch".
Result<std::string> callback_outcome(const CallbackFields& fields,
                                     const std::optional<std::string>& expected_state);

}  // namespace korvu::oauth

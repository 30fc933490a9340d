#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvu {

// The persisted form of the sign-in data; the token is empty after a sign-out.
struct StoredData {
    std::string laravel_token;

    bool operator==(const StoredData&) const = default;
};

// Compact JSON: {"laravel_token":"<token>"}, standard escapes, text outside
// ASCII as UTF-8.
std::string stored_data_to_json(const StoredData& data);

// Reads an object whose "laravel_token" is a string (other keys ignored), or
// the array form holding just the token. A missing or repeated key, a value
// that is not a string, or anything but white space after it: nothing.
std::optional<StoredData> stored_data_from_json(std::string_view text);

}  // namespace korvu

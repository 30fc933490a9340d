#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvu::json_read {

// One JSON value that is not a container, as a reader met it.
struct Scalar {
    enum class Kind { null, boolean, unsigned_integer, signed_integer, floating, string, bytes };

    Kind kind = Kind::null;
    bool boolean = false;
    std::uint64_t unsigned_integer = 0;
    std::int64_t signed_integer = 0;
    double floating = 0.0;
    std::string string;
};

// What stood where another kind of value was expected, in the reader messages'
// words: "null", "boolean `true`", "integer `80`", "floating point `1.5`",
// "string \"a\\\"b\"".
std::string describe_found(const Scalar& value);
// The same for a container: "map" or "sequence".
std::string_view describe_container(bool is_object);

// A number without an exponent, shortest digits that read back to the same value,
// with ".0" added when no fraction shows ("80.0", "0.0000001", "1e21" as
// "1000000000000000000000.0"); "NaN", "inf" and "-inf" for the special values.
std::string float_text(double value);

// The reader messages.
std::string invalid_type_message(std::string_view found, std::string_view expected);
std::string invalid_length_message(std::size_t length, std::string_view expected);
std::string missing_field_message(std::string_view key);
std::string duplicate_field_message(std::string_view key);

}  // namespace korvu::json_read

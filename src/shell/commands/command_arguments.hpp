#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/common/result.hpp"
#include "core/records/printer_records.hpp"
#include "shell/commands/ui_call.hpp"

namespace korvu::commands {

// For each member of the arguments object whose value is an object: the keys
// written more than once directly inside that value (the last occurrence of a
// repeated member counts). A parsed value keeps only the last of repeated keys,
// so only the arguments' text can tell; calls built from a parsed value have none.
using RepeatedKeys = std::map<std::string, std::set<std::string>, std::less<>>;

// The arguments of one call, read key by key. Every reader fails with the
// framework's message: a required key that is missing, or a value of the wrong
// type or shape (with the JSON reader's description). A value that is not an
// object counts as an object with no keys; keys that no reader asks for are
// ignored.
class CommandArguments {
  public:
    // The arguments of a call of `command`. The page's text is parsed here,
    // noting the keys repeated inside the object value of each member; text
    // that is not one JSON value fails with the framework's message and the
    // JSON parser's description.
    static Result<CommandArguments> read(std::string command, CallArguments arguments);

    const std::string& command() const { return command_; }

    // A JSON string.
    Result<std::string> string(std::string_view key) const;
    // A JSON string, or nothing when the key is missing or its value is null.
    Result<std::optional<std::string>> optional_string(std::string_view key) const;
    // A whole number from 0 to 2^64 - 1 written without fraction or exponent.
    Result<std::uint64_t> unsigned_integer(std::string_view key) const;
    // A PrinterInfo in object or array form.
    Result<PrinterInfo> printer_info(std::string_view key) const;
    // The `req` argument of the print commands: an object whose `html`
    // (string) and `printers` (list of PrinterInfo) are required and whose
    // `printer_type` (string or null) is optional, other keys ignored and any
    // of the three written twice refused ("duplicate field `html`"); or an
    // array of exactly those three values.
    Result<PrintRequest> print_request(std::string_view key) const;

  private:
    CommandArguments(std::string command, nlohmann::json value, RepeatedKeys repeated);

    // The value of `key`; nullptr when the key is missing.
    const nlohmann::json* find(std::string_view key) const;
    // The value of a required key.
    Result<const nlohmann::json*> require(std::string_view key) const;
    template <typename T>
    Result<T> judged(std::string_view key, Result<T> read) const;

    std::string command_;
    nlohmann::json value_;
    RepeatedKeys repeated_;
};

}  // namespace korvu::commands

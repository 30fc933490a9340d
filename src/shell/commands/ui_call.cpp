/*
 * Builds the answers that command handlers send. Successes carry compact JSON text, failures carry
 * the error text as a JSON string, and Status or Result outcomes become null or a JSON string on
 * success.
 */
#include "shell/commands/ui_call.hpp"

#include "core/records/json_text_writer.hpp"

namespace korvu::commands {

UiAnswer success_answer(std::string value_json) {
    return UiAnswer{true, std::move(value_json)};
}

UiAnswer failure_answer(std::string_view error_text) {
    return UiAnswer{false, json_text(error_text)};
}

UiAnswer null_or_failure(const Status& outcome) {
    if (!outcome) return failure_answer(outcome.error());
    return success_answer(std::string(kJsonNull));
}

UiAnswer text_or_failure(const Result<std::string>& outcome) {
    if (!outcome) return failure_answer(outcome.error());
    return success_answer(json_text(*outcome));
}

// Passing through nlohmann escapes quotes and control characters, so a"b becomes "a\"b".
std::string json_text(std::string_view text) {
    return to_compact_json_text(nlohmann::json(std::string(text)));
}

}  // namespace korvu::commands

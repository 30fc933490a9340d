#include "shell/commands/arguments_text.hpp"

#include <set>
#include <string>

namespace korvu::commands {
namespace {

using json = nlohmann::json;

// Watches the parser's events: members are the keys at depth 1 of an object
// document, their own keys come at depth 2.
class RepeatWatch {
  public:
    bool operator()(int depth, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start && depth == 0) {
            root_is_object_ = true;
        } else if (event == json::parse_event_t::key && root_is_object_) {
            if (depth == 1) {
                // A member written again replaces the earlier one, repeats included.
                member_ = parsed.get<std::string>();
                seen_.clear();
                repeated_.erase(member_);
            } else if (depth == 2 && !seen_.insert(parsed.get<std::string>()).second) {
                repeated_[member_].insert(parsed.get<std::string>());
            }
        }
        return true;
    }

    RepeatedKeys take() { return std::move(repeated_); }

  private:
    bool root_is_object_ = false;
    std::string member_;
    std::set<std::string> seen_;
    RepeatedKeys repeated_;
};

// "[json.exception.parse_error.101] parse error at ...: <reason>" without its tag.
std::string parser_description(const json::parse_error& error) {
    std::string what = error.what();
    if (const auto tag_end = what.find("] ");
        what.starts_with("[") && tag_end != std::string::npos) {
        what.erase(0, tag_end + 2);
    }
    return what;
}

}  // namespace

Result<ArgumentsText> parse_arguments_text(std::string_view text) {
    RepeatWatch watch;
    try {
        json value = json::parse(text, std::ref(watch));
        return ArgumentsText{std::move(value), watch.take()};
    } catch (const json::parse_error& error) {
        return failure(parser_description(error));
    }
}

}  // namespace korvu::commands

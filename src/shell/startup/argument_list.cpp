/*
 * Converts the process's raw argv into UTF-8 strings, and renders such a list as one bracketed,
 * quoted line for the start-up log.
 */
#include "shell/startup/argument_list.hpp"

#include "core/common/debug_text.hpp"
#include "core/common/utf8.hpp"

namespace korvu::shell {

std::vector<std::string> collect_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) arguments.push_back(utf8_lossy(argv[i]));
    return arguments;
}

std::string quoted_argument_list(const std::vector<std::string>& arguments) {
    std::string out = "[";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Separators go only between entries, so an empty list prints as [] and a single entry as
        // ["a"].
        if (i > 0) out += ", ";
        out += quoted_debug_text(arguments[i]);
    }
    out += "]";
    return out;
}

}  // namespace korvu::shell

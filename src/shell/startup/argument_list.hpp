#pragma once

#include <string>
#include <vector>

namespace korvu::shell {

// The process's arguments as text, its own path first. Bytes that are not valid
// UTF-8 become U+FFFD, so every later test sees well-formed text.
std::vector<std::string> collect_arguments(int argc, char** argv);

// The list as the start-up line shows it: ["a", "b"], each entry quoted with
// \\ \" \t \r \n escapes and other non-printable characters as \u{hex}.
std::string quoted_argument_list(const std::vector<std::string>& arguments);

}  // namespace korvu::shell

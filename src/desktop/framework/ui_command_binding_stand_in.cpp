// Stand-in for the command table until it is part of the build: no command is known.
#include "desktop/framework/command_channel.hpp"

namespace korvu::desktop {

CommandDispatcher ui_command_dispatcher() {
    return {[](const AppHandle&, CommandCall, AnswerSink) { return false; },
            [](std::string_view command) { return "Command " + std::string(command) + " not found"; }};
}

}  // namespace korvu::desktop

/*
 * Builds the start-up context, an empty struct with nothing to compute.
 */
#include "shell/startup/startup_context.hpp"

namespace korvu::shell {

StartupContext build_startup_context() {
    return StartupContext{};
}

}  // namespace korvu::shell

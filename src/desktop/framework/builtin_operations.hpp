#pragma once

#include <nlohmann/json.hpp>

#include "desktop/context/app_context.hpp"
#include "desktop/framework/command_channel.hpp"

namespace korvu::desktop {

class MainWindow;

// Runs one granted built-in operation for a page of `window`: application
// information, event listening, the window actions the page uses, the address
// opener and the default handler's URL opening. A granted operation the
// application does not offer fails with a message. The permission check has
// been done by the caller.
CommandAnswer run_builtin_operation(const OperationKey& key, const nlohmann::json& arguments,
                                    MainWindow& window, const AppContext& context);

// The operations that start a program (the address opener and the default
// handler's URL opening). The window's thread hands them to a worker thread, so
// starting a program never holds the window.
bool starts_a_program(const OperationKey& key);

// Runs one of those; touches no window, so any thread may call it.
CommandAnswer run_program_operation(const OperationKey& key, const nlohmann::json& arguments,
                                    const AppContext& context);

}  // namespace korvu::desktop

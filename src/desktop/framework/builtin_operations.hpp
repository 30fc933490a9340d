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
// been done by the caller. Runs on the main thread and answers through `answer`:
// at once, except the two openings, which watch the opener for a while
// (open_oauth_browser) on a thread of their own and answer from there, so the
// window stays responsive.
void run_builtin_operation(const OperationKey& key, const nlohmann::json& arguments,
                           MainWindow& window, const AppContext& context, AnswerSink answer);

}  // namespace korvu::desktop

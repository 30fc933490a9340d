#pragma once

#include <string>

#include "core/app/app_handle.hpp"
#include "core/common/result.hpp"

namespace korvu::converter_setup {

// The user interface's `initialize_korvu_app` command: one setup run whose
// progress goes out as "setup-progress" events. Answers "Dependencies
// successfully downloaded and installed." or "Dependencies were already
// installed and validated."; fails with "Failed to initialize dependencies:
// {msg}".
Result<std::string> initialize_korvu_app(const AppHandle& app);

}  // namespace korvu::converter_setup

#pragma once

#include <string>

namespace korvu::desktop {

// Shows a desktop notification through org.freedesktop.Notifications on the
// session bus. Each call shows a new one; the outcome is not waited for.
void show_notification(const std::string& app_name, const std::string& title,
                       const std::string& body);

}  // namespace korvu::desktop

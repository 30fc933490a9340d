#pragma once

namespace korvu::app {

// Loads the desktop library (libkorvu_desktop.so, next to this executable) and
// runs tray mode in it, handing it the socket on which the instance takes the
// requests of later starts (-1 for none). A library that is missing or broken
// is fatal.
int run_tray_library(int argc, char** argv, int instance_listener);

}  // namespace korvu::app

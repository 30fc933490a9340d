#pragma once

namespace korvu::app {

// Loads the desktop library (libkorvu_desktop.so, next to this executable) and
// runs tray mode in it. A library that is missing or broken is fatal.
int run_tray_library(int argc, char** argv);

}  // namespace korvu::app

/*
 * Passes the arguments and run_tray_library to the shell's run and returns its result.
 */
#include "app/tray_library.hpp"
#include "shell/startup/run.hpp"

int main(int argc, char** argv) {
    return korvu::shell::run(argc, argv, korvu::app::run_tray_library);
}

/*
 * Finds the desktop library beside the running executable, loads it with dlopen, looks up its
 * entry symbol and calls that entry with the arguments and the listener socket. Each failure along
 * the way is reported through fatal with the library path and a reason, so a normal return carries
 * the entry's own result.
 */
#include "app/tray_library.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "core/common/fatal.hpp"
#include "core/platform/platform_paths.hpp"

namespace korvu::app {
namespace {

constexpr const char* kLibraryName = "libkorvu_desktop.so";
constexpr const char* kEntryName = "korvu_run_tray";

using TrayEntry = int (*)(int, char**, int);

}  // namespace

int run_tray_library(int argc, char** argv, int instance_listener) {
    std::string error;
    const auto executable = platform::executable_path(&error);
    if (!executable) fatal("failed to find the program's own folder: " + error);
    const std::filesystem::path library = executable->parent_path() / kLibraryName;

    // RTLD_NOW resolves every symbol at load time, so an incomplete library fails here rather than
    // on a later call; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror may return null, hence the fallback text below.
        const char* reason = ::dlerror();
        fatal("failed to load the desktop library " + library.string() + ": " +
              (reason != nullptr ? reason : "unknown error"));
    }
    // The symbol is cast to the entry's expected signature; a missing symbol gives null.
    auto entry = reinterpret_cast<TrayEntry>(::dlsym(handle, kEntryName));
    if (entry == nullptr) {
        fatal("the desktop library " + library.string() + " has no entry " + kEntryName);
    }
    return entry(argc, argv, instance_listener);
}

}  // namespace korvu::app

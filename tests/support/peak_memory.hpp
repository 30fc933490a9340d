#pragma once

#include <fstream>
#include <string>

namespace korvu::test {

// The highest resident memory of a process so far (VmHWM), in KiB: of this
// process by default, else of the process with id `pid`; -1 when unknown.
inline long peak_resident_kib(const std::string& pid = "self") {
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    return -1;
}

}  // namespace korvu::test

#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/file_text.hpp"

namespace korvu::test {

// Stand-ins that run the real program as a child of a shell (not in its place),
// each noting the shell's pid and the child's in one file: a test can then see
// that a run that was stopped took its children with it.
class NotedProcesses {
  public:
    explicit NotedProcesses(std::filesystem::path folder) : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
    }

    // Writes `path` as a script that notes its pid, starts `real` with the same
    // arguments as its child, notes that pid and waits for it.
    void wrap(const std::filesystem::path& path, const std::string& real) const {
        std::filesystem::create_directories(path.parent_path());
        write_text(path, "#!/bin/sh\necho $$ >> '" + pids_file().string() + "'\n" + real +
                             " \"$@\" &\necho $! >> '" + pids_file().string() + "'\nwait $!\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    std::vector<int> pids() const {
        std::vector<int> found;
        std::istringstream in(read_text(pids_file()));
        for (int pid = 0; in >> pid;) found.push_back(pid);
        return found;
    }

    // Whether every noted process has ended (gone, or dead and waiting to be
    // reaped), waiting up to `seconds` for the system to finish them.
    bool all_gone(double seconds = 10) const {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        for (;;) {
            bool any_alive = false;
            for (int pid : pids()) any_alive = any_alive || alive(pid);
            if (!any_alive) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    static bool alive(int pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        if (!std::getline(stat, text)) return false;
        const auto close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
    }

  private:
    std::filesystem::path pids_file() const { return folder_ / "pids"; }
    std::filesystem::path folder_;
};

}  // namespace korvu::test

#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/noted_processes.hpp"
#include "support/silent_server.hpp"

namespace korvu::test {

// A print that does not end by itself, for tests of a program ended during one:
// either the real converter held by a page whose image comes from a server
// that never answers, or `lp` held by a scheduler stopped (SIGSTOP) as it
// starts. Both tools run as children of noting shells, so a test can see that
// they were stopped; the scheduler is continued when the object goes.
class HangingPrint {
  public:
    enum class Held { Converter, Lp };

    // Noting wrappers are written below `folder`.
    HangingPrint(Held held, const std::filesystem::path& folder)
        : held_(held), folder_(folder), tools_(folder / "noted") {}
    ~HangingPrint() {
        if (stopped_scheduler_ > 0) ::kill(stopped_scheduler_, SIGCONT);
    }
    HangingPrint(const HangingPrint&) = delete;
    HangingPrint& operator=(const HangingPrint&) = delete;

    // Puts the noting converter at `converter`; with Held::Lp also a noting
    // `lp` that stops `scheduler` first, in the folder lp_folder(), which the
    // program must find first along PATH.
    void install(const std::filesystem::path& converter, pid_t scheduler) {
        tools_.wrap(converter, "/usr/bin/wkhtmltopdf");
        if (held_ == Held::Lp) {
            stopped_scheduler_ = scheduler;
            tools_.wrap(lp_folder() / "lp",
                        "kill -STOP " + std::to_string(scheduler) + "; /usr/bin/lp");
        }
    }
    std::filesystem::path lp_folder() const { return folder_ / "bin"; }
    // PATH for the program: lp_folder() first.
    std::string path_variable() const {
        const char* path = std::getenv("PATH");
        return lp_folder().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    }

    // The fragment to print.
    std::string page() const {
        if (held_ == Held::Lp) return "<p>Receipt</p>";
        return "<p>Receipt</p><img src=\"" + server_.url("/logo.png") + "\">";
    }

    // Whether the print is held where it should be: the converter loads the
    // image, or `lp` runs against the stopped scheduler.
    bool holding() const {
        if (held_ == Held::Converter) return server_.accepted() > 0;
        return tools_.pids().size() >= 4;  // the converter's shell and child, lp's
    }

    const NotedProcesses& tools() const { return tools_; }

  private:
    Held held_;
    std::filesystem::path folder_;
    NotedProcesses tools_;
    SilentServer server_;
    pid_t stopped_scheduler_ = -1;
};

inline const char* held_name(HangingPrint::Held held) {
    return held == HangingPrint::Held::Converter ? "converter" : "lp";
}

// The names of the print files ("print_...") in `folder`.
inline std::vector<std::string> print_file_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("print_")) names.push_back(name);
    }
    return names;
}

}  // namespace korvu::test

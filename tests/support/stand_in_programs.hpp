#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/file_text.hpp"

namespace korvu::test {

// Stand-in programs in `folder`/bin (a test puts that folder alone on PATH).
// Each writes its arguments ("<arg>" lines, then "END") to `folder`/<name>.args.
class StandInPrograms {
  public:
    explicit StandInPrograms(std::filesystem::path folder) : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_ / "bin");
    }

    std::filesystem::path bin() const { return folder_ / "bin"; }

    void add(const std::string& name) const {
        const auto program = bin() / name;
        std::ofstream(program) << "#!/bin/sh\n"
                                  "{ for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done; "
                                  "printf 'END\\n'; } > '"
                               << args_file(name).string() << "'\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }

    bool started(const std::string& name) const { return std::filesystem::exists(args_file(name)); }

    // The arguments a stand-in was started with, once it has written them all.
    std::string arguments_of(const std::string& name) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            auto text = read_text(args_file(name));
            if (text.ends_with("END\n")) return text.substr(0, text.size() - 4);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "(" + name + " was not started)";
    }

  private:
    std::filesystem::path args_file(const std::string& name) const {
        return folder_ / (name + ".args");
    }

    std::filesystem::path folder_;
};

}  // namespace korvu::test

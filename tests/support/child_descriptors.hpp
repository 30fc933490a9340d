#pragma once

#include <string>

#include "core/process/process_runner.hpp"

namespace korvu::test {

// The descriptors a child of the process runner holds ("0\n1\n2\n" for a clean
// one), or the runner's failure text. The child is a shell that lets `ls` list
// the shell's own descriptors, so the listing's own folder handle is not among them.
inline std::string child_descriptor_list() {
    auto outcome =
        process::run("sh", {"-c", "ls /proc/$$/fd"},
                     {process::Stream::Null, process::Stream::Capture, process::Stream::Null});
    if (!outcome) return outcome.error();
    return outcome->output;
}

}  // namespace korvu::test

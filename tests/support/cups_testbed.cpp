/*
 * Starts a private CUPS scheduler by running the testbed script with "start", its folder and the
 * queue names. It takes the script's captured output as the scheduler's socket and points
 * CUPS_SERVER at it, keeping any earlier value. The destructor runs the script with "stop" and
 * then restores or removes CUPS_SERVER. The other members read the folder: the pid file and the
 * per-queue PDF folders.
 */
#include "support/cups_testbed.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "core/process/process_runner.hpp"

namespace korvu::test {
namespace {

std::string script() {
    return std::string(KORVU_TEST_SUPPORT_DIR) + "/cups-testbed.sh";
}

}  // namespace

// The scheduler's filters run as user lp: its folder lies in the shared test
// root, never in a test's private TMPDIR.
CupsTestbed::CupsTestbed(const std::vector<std::string>& queues) : folder_("cups", test_root()) {
    std::vector<std::string> arguments = {"start", folder_.path().string()};
    arguments.insert(arguments.end(), queues.begin(), queues.end());
    auto outcome =
        process::run(script(), arguments,
                     {process::Stream::Null, process::Stream::Capture, process::Stream::Capture});
    // If the script ran, the message is the outcome's error field; otherwise it is the run failure
    // itself.
    if (!outcome || !outcome->success()) {
        throw std::runtime_error("cups-testbed failed to start: " +
                                 (outcome ? outcome->error : outcome.error()));
    }
    socket_ = outcome->output;
    // Strips trailing line endings so CUPS_SERVER gets the bare output line.
    while (!socket_.empty() && (socket_.back() == '\n' || socket_.back() == '\r')) {
        socket_.pop_back();
    }
    // The earlier value is saved before setenv replaces it, so the destructor can put it back.
    if (const char* previous = std::getenv("CUPS_SERVER")) {
        had_previous_server_ = true;
        previous_server_ = previous;
    }
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
}

CupsTestbed::~CupsTestbed() {
    (void)process::run(script(), {"stop", folder_.path().string()},
                       {process::Stream::Null, process::Stream::Null, process::Stream::Null});
    if (had_previous_server_) {
        ::setenv("CUPS_SERVER", previous_server_.c_str(), 1);
    } else {
        ::unsetenv("CUPS_SERVER");
    }
}

pid_t CupsTestbed::pid() const {
    std::ifstream file(folder_.path() / "cupsd.pid");
    pid_t pid = -1;
    file >> pid;
    // A missing file or non-numeric content fails the stream, which gives -1.
    return file ? pid : -1;
}

std::filesystem::path CupsTestbed::pdf_folder(const std::string& queue) const {
    return folder_.path() / "pdf" / queue;
}

std::vector<std::filesystem::path> CupsTestbed::wait_for_pdfs(const std::string& queue,
                                                              size_t count, double seconds) const {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    std::vector<std::filesystem::path> found;
    for (;;) {
        found.clear();
        std::error_code error;
        // With the error_code form, a folder that does not exist yet yields no entries instead of
        // throwing, so polling goes on.
        for (const auto& entry : std::filesystem::directory_iterator(pdf_folder(queue), error)) {
            if (entry.path().extension() == ".pdf") found.push_back(entry.path());
        }
        std::sort(found.begin(), found.end());
        // At the deadline, whatever was found is returned, even if it is fewer than `count`. A
        // count of 0 returns at once.
        if (found.size() >= count || std::chrono::steady_clock::now() > deadline) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace korvu::test

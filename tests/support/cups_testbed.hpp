#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace korvu::test {

// A private CUPS scheduler started through tests/support/cups-testbed.sh, with
// cups-pdf queues; the first queue is the default. Stopped by its pid when the
// object goes away. Construction points CUPS_SERVER of this process at it.
class CupsTestbed {
  public:
    explicit CupsTestbed(const std::vector<std::string>& queues);
    ~CupsTestbed();
    CupsTestbed(const CupsTestbed&) = delete;
    CupsTestbed& operator=(const CupsTestbed&) = delete;

    // The scheduler's socket, the value for CUPS_SERVER.
    const std::string& socket() const { return socket_; }
    // The scheduler's process id (from its pid file), for a test that stops
    // and continues it; -1 when the file cannot be read.
    pid_t pid() const;
    // The scheduler's page log: one line per finished job.
    std::filesystem::path page_log() const { return folder_.path() / "log" / "page_log"; }
    // The folder cups-pdf writes the jobs of `queue` into.
    std::filesystem::path pdf_folder(const std::string& queue) const;
    // The PDF files in `queue`'s folder, waiting up to `seconds` for at least `count`.
    std::vector<std::filesystem::path> wait_for_pdfs(const std::string& queue, size_t count,
                                                     double seconds = 20) const;

  private:
    TempDir folder_;
    std::string socket_;
    std::string previous_server_;
    bool had_previous_server_ = false;
};

}  // namespace korvu::test

#pragma once

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "core/process/process_runner.hpp"

namespace korvu::test {

inline constexpr double kPointsPerMm = 72.0 / 25.4;

// What `pdfinfo -box` says of a PDF: its page count and its first page's media
// box in points.
struct PdfFacts {
    int pages = 0;
    double width = 0;
    double height = 0;
};

// The facts of `pdf`, asked again (for up to 20 s) until pdfinfo reads the file
// whole: cups-pdf may still be writing it. All zero when it never could.
inline PdfFacts pdf_facts(const std::filesystem::path& pdf) {
    PdfFacts facts;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        auto outcome =
            process::run("pdfinfo", {"-box", pdf.string()},
                         {process::Stream::Null, process::Stream::Capture, process::Stream::Null});
        if (outcome && outcome->success()) {
            std::istringstream in(outcome->output);
            for (std::string line; std::getline(in, line);) {
                if (line.starts_with("Pages:")) facts.pages = std::stoi(line.substr(6));
                if (line.starts_with("MediaBox:") && facts.width == 0) {
                    std::istringstream box(line.substr(9));
                    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                    box >> x0 >> y0 >> x1 >> y1;
                    facts.width = x1 - x0;
                    facts.height = y1 - y0;
                }
            }
            return facts;
        }
        if (std::chrono::steady_clock::now() > deadline) return facts;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace korvu::test

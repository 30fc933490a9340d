#include "core/printing/pdf_render.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "core/common/file_descriptor.hpp"
#include "core/common/os_error.hpp"
#include "core/common/utf8.hpp"
#include "core/process/process_runner.hpp"
#include "core/settings/settings.hpp"

namespace korvu {
namespace {

// A PDF ends with "startxref", the cross-reference offset and "%%EOF": all of
// it lies within its last bytes.
constexpr std::size_t kPdfTrailerReach = 1024;
constexpr std::string_view kPdfXrefMarker = "startxref";
constexpr std::string_view kPdfEndMarker = "%%EOF";

// A socket below a file, which no print system can ever listen on: the
// print system's client library fails at once.
constexpr std::string_view kUnreachablePrintSystem = "/dev/null/cups.sock";

}  // namespace

std::vector<std::string> converter_arguments(const PrinterOptions& options,
                                             const std::filesystem::path& html_file,
                                             const std::filesystem::path& pdf_file) {
    return {
        "--page-width",
        options.width + "mm",
        "--page-height",
        options.height + "mm",
        "--zoom",
        options.zoom,
        "--margin-top",
        options.margin_top + "mm",
        "--margin-bottom",
        options.margin_bottom + "mm",
        "--margin-left",
        options.margin_left + "mm",
        "--margin-right",
        options.margin_right + "mm",
        "--orientation",
        options.orientation,
        "--encoding",
        "UTF-8",
        "--enable-smart-shrinking",
        "--print-media-type",
        html_file.string(),
        pdf_file.string(),
    };
}

Status check_pdf_complete(const std::filesystem::path& pdf_file) {
    FileDescriptor file(::open(pdf_file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.is_open()) return failure(last_os_error_text());
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return failure(last_os_error_text());
    const auto size = static_cast<std::size_t>(status.st_size);
    std::string tail(std::min(size, kPdfTrailerReach), '\0');
    std::size_t got = 0;
    while (got < tail.size()) {
        const ssize_t count = ::pread(file.get(), tail.data() + got, tail.size() - got,
                                      static_cast<off_t>(size - tail.size() + got));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return failure(last_os_error_text());
        if (count == 0) break;
        got += static_cast<std::size_t>(count);
    }
    tail.resize(got);
    // PDF white space after the end marker is allowed.
    const std::size_t last = tail.find_last_not_of(std::string_view("\0\t\n\f\r ", 6));
    tail.resize(last == std::string::npos ? 0 : last + 1);
    if (tail.ends_with(kPdfEndMarker) && tail.find(kPdfXrefMarker) != std::string::npos) {
        return {};
    }
    return failure("wkhtmltopdf failed: the PDF it wrote is incomplete (" + std::to_string(size) +
                   " bytes); the disk may be full");
}

Status render_pdf(const std::filesystem::path& converter, const PrinterOptions& options,
                  const std::filesystem::path& html_file, const std::filesystem::path& pdf_file) {
    // Standard input stays the program's own: the converter reads only its file
    // arguments, never standard input. A page that loads from a server that
    // never answers would hold it for ever: it runs under a time limit.
    // Left to itself the converter asks the print system for its defaults,
    // which a scheduler that does not answer turns into a hang blamed on the
    // conversion; nothing of the answer is used, so it is given a print system
    // it cannot reach.
    auto outcome = process::run(
        converter.string(), converter_arguments(options, html_file, pdf_file),
        {process::Stream::Inherit, process::Stream::Null, process::Stream::Capture},
        process::TimeLimit{settings::converter_timeout(), settings::kConverterTimeoutSetting},
        {{"CUPS_SERVER", std::string(kUnreachablePrintSystem)}});
    if (!outcome) return failure(outcome.error());
    if (!outcome->success()) return failure("wkhtmltopdf failed: " + utf8_lossy(outcome->error));
    // A converter that ran out of disk space still ends with success.
    return check_pdf_complete(pdf_file);
}

}  // namespace korvu

#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/common/result.hpp"
#include "core/records/printer_records.hpp"

namespace korvu {

// The converter's 22 arguments for one printer's page settings: page size,
// zoom, margins (sizes get "mm" appended), orientation, encoding, shrinking and
// media type, then the HTML file and the PDF file. Option texts are used as given.
std::vector<std::string> converter_arguments(const PrinterOptions& options,
                                             const std::filesystem::path& html_file,
                                             const std::filesystem::path& pdf_file);

// Whether `pdf_file` is a whole PDF: not empty, and ending (white space after
// it allowed) with "%%EOF" after a "startxref". Fails with "wkhtmltopdf
// failed: the PDF it wrote is incomplete (<size> bytes); the disk may be full",
// or the system's error text when the file cannot be read.
Status check_pdf_complete(const std::filesystem::path& pdf_file);

// One converter run: reads `html_file`, writes `pdf_file`. The converter gets
// a print system it cannot reach (it would ask one for defaults it does not
// need, and hang on one that does not answer). Standard output is discarded,
// the first lines of standard error (process::kErrorTextLimit) kept for the
// message "wkhtmltopdf failed: <text>" when the run ends without success.
// A run that succeeds but leaves a PDF that is not whole (a full disk) fails
// as check_pdf_complete says. A converter that cannot be started or
// waited for answers the system's error text; one still running after
// settings::converter_timeout() is killed with its children and answers
// "wkhtmltopdf timed out after <ms> ms (KORVU_CONVERTER_TIMEOUT_MS)".
Status render_pdf(const std::filesystem::path& converter, const PrinterOptions& options,
                  const std::filesystem::path& html_file, const std::filesystem::path& pdf_file);

}  // namespace korvu

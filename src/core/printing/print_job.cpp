/*
 * Builds and runs one `lp` job for a printer: copies_to_print turns the copies text into a count,
 * lp_arguments builds the argument list, and submit_print_job runs `lp` under the print-system
 * time limit and turns its result into a Status.
 */
#include "core/printing/print_job.hpp"

#include "core/config_store/whole_number.hpp"
#include "core/process/process_runner.hpp"
#include "core/settings/settings.hpp"

namespace korvu {

std::uint32_t copies_to_print(std::string_view copies) {
    const auto value = parse_whole_number(copies);
    // A text that is not a whole number, or "0", both give 1, so `-n` never asks for zero copies;
    // "3" gives 3.
    if (!value || *value == 0) return 1;
    return *value;
}

std::vector<std::string> lp_arguments(const PrinterInfo& printer,
                                      const std::filesystem::path& pdf_file) {
    const PrinterOptions& options = printer.options;
    return {
        "-d",
        printer.name,
        "-n",
        std::to_string(copies_to_print(options.copies)),
        "-o",
        "media=Custom." + options.width + "x" + options.height + "mm",
        "-o",
        "fit-to-page",
        pdf_file.string(),
    };
}

Status submit_print_job(const PrinterInfo& printer, const std::filesystem::path& pdf_file) {
    // Standard input stays the program's own: `lp` given a file does not read it.
    // A scheduler that does not answer would hold it for ever.
    auto outcome = process::run(
        "lp", lp_arguments(printer, pdf_file),
        {process::Stream::Inherit, process::Stream::Null, process::Stream::Null},
        process::TimeLimit{settings::print_system_timeout(), settings::kPrintSystemTimeoutSetting});
    if (!outcome) return failure(outcome.error());
    // Any other ending, such as a non-zero status or a signal, counts as failure, and only the
    // printer name is reported because `lp`'s error stream is discarded.
    if (!outcome->success()) {
        return failure("Printer " + printer.name +
                       " failed or not found. Check if the printer name is correct.");
    }
    return {};
}

}  // namespace korvu

#include "core/printing/pdf_render.hpp"

#include "core/common/utf8.hpp"
#include "core/process/process_runner.hpp"
#include "core/settings/settings.hpp"

namespace korvu {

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

Status render_pdf(const std::filesystem::path& converter, const PrinterOptions& options,
                  const std::filesystem::path& html_file, const std::filesystem::path& pdf_file) {
    // Standard input stays the program's own: the converter reads only its file
    // arguments, never standard input. A page that loads from a server that
    // never answers would hold it for ever: it runs under a time limit.
    auto outcome = process::run(
        converter.string(), converter_arguments(options, html_file, pdf_file),
        {process::Stream::Inherit, process::Stream::Null, process::Stream::Capture},
        process::TimeLimit{settings::converter_timeout(), settings::kConverterTimeoutSetting});
    if (!outcome) return failure(outcome.error());
    if (!outcome->success()) return failure("wkhtmltopdf failed: " + utf8_lossy(outcome->error));
    return {};
}

}  // namespace korvu

#include "core/printing/print_html.hpp"

#include "core/printing/converter_location.hpp"
#include "core/printing/pdf_render.hpp"
#include "core/printing/print_files.hpp"
#include "core/printing/print_job.hpp"
#include "core/printing/print_page.hpp"
#include "core/printing/print_targets.hpp"
#include "core/process/tool_watchdog.hpp"

namespace korvu {
namespace {

// Everything after the page is written: the converter, the targets, one
// conversion and one `lp` run per target.
Status print_page(const AppHandle& app, std::vector<PrinterInfo> printers,
                  const PrintFiles& files) {
    auto converter = wkhtmltopdf_path();
    if (!converter) return failure(converter.error());

    auto targets = choose_print_targets(app, std::move(printers));
    if (!targets) return failure(targets.error());
    // The stored configuration of the default printer is held to the same rule.
    if (auto checked = check_page_settings(*targets); !checked) return checked;

    // The converter writes into the PDF path; it is claimed the same way first so
    // that no link or foreign file planted there is written through.
    if (auto claimed = create_private_file(files.pdf, {}); !claimed) {
        return failure(claimed.error());
    }

    for (const PrinterInfo& target : *targets) {
        if (auto rendered = render_pdf(*converter, target.options, files.html, files.pdf);
            !rendered) {
            return rendered;
        }
        if (auto submitted = submit_print_job(target, files.pdf); !submitted) return submitted;
    }
    return {};
}

}  // namespace

Status print_html_to_printers(const AppHandle& app, PrintRequest request) {
    // Before any file is written or program run.
    if (auto checked = check_page_settings(request.printers); !checked) return checked;

    auto files = make_print_files();
    if (!files) return failure(files.error());
    // Removed should the program end while the call runs; a failed call's stay.
    const process::FilesRemovedOnExit in_progress({files->html, files->pdf});

    // The page holds whatever is printed (receipts with customers' data): it is
    // written to a new file of the owner's only, never through an existing path.
    // Its descriptor stays open, locked, while the call runs.
    auto page = create_private_file(files->html, wrap_print_html(request.html));
    if (!page) return failure(page.error());

    auto printed = print_page(app, std::move(request.printers), *files);
    page->reset();
    if (printed) {
        remove_print_files(*files);
        return {};
    }
    // A failed call's files stay for a look, but only the latest few.
    prune_failed_print_files(files->html.parent_path(), kKeptFailedPrints);
    return printed;
}

}  // namespace korvu

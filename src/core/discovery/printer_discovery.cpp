#include "core/discovery/printer_discovery.hpp"

#include "core/common/diagnostics.hpp"
#include "core/common/utf8.hpp"
#include "core/platform/platform_paths.hpp"
#include "core/process/process_runner.hpp"
#include "core/settings/settings.hpp"

namespace korvu {
namespace {

constexpr std::string_view kDevicePrefix = "device for ";
constexpr std::string_view kDefaultMarker = "system default destination";
constexpr std::string_view kDefaultMarkerWithColon = "system default destination:";
// What `lpstat -v` says, failing, when the scheduler has no queues at all.
constexpr std::string_view kNoDestinations = "No destinations added";

// Calls `visit` with each line of `text`: split at line feeds, a carriage return
// just before a line feed dropped with it, a last unterminated line included.
template <typename Visit>
void for_each_line(std::string_view text, Visit visit) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!visit(line)) return;
        if (end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

// The decoded output of one `lpstat` run, or nothing when it could not be
// started or did not succeed.
std::optional<std::string> lpstat_output(const Result<process::Outcome>& outcome) {
    if (!outcome || !outcome->success()) return std::nullopt;
    return utf8_lossy(outcome->output);
}

// What `lpstat -v` answers: its output to parse, an empty text for a scheduler
// without queues, or why the queues could not be listed. A run past its time
// limit says so in its own words, which already name lpstat and the setting.
Result<std::string> listing_of(const Result<process::Outcome>& outcome,
                               const process::TimeLimit& limit) {
    if (!outcome) {
        if (outcome.error() == process::timed_out_text("lpstat", limit)) {
            return failure(outcome.error());
        }
        return failure("Failed to run lpstat: " + outcome.error());
    }
    if (outcome->success()) return utf8_lossy(outcome->output);
    const std::string said(trim_unicode_whitespace(utf8_lossy(outcome->error)));
    if (said.find(kNoDestinations) != std::string::npos) return std::string();
    if (!said.empty()) return failure(said.substr(0, said.find('\n')));
    if (outcome->signal) {
        return failure("lpstat -v was ended by signal " + std::to_string(*outcome->signal));
    }
    return failure("lpstat -v exited with status " +
                   std::to_string(outcome->exit_status.value_or(-1)));
}

// The lines read above are the English ones: `lpstat` speaks the desktop's
// language otherwise (from LC_ALL, LC_MESSAGES or LANG). LANGUAGE goes too:
// gettext reads it before the locale. The locale keeps UTF-8 queue names.
std::vector<process::EnvironmentChange> tool_locale() {
    return {{"LC_ALL", std::string(platform::current_table().tool_locale)},
            {"LANGUAGE", std::nullopt}};
}

}  // namespace

PrinterOptions default_printer_options() {
    return PrinterOptions{
        .width = "80",
        .height = "297",
        .zoom = "1",
        .margin_top = "0",
        .margin_bottom = "0",
        .margin_left = "0",
        .margin_right = "0",
        .orientation = "Portrait",
        .copies = "1",
    };
}

std::vector<PrinterInfo> parse_device_lines(std::string_view output) {
    std::vector<PrinterInfo> printers;
    for_each_line(output, [&](std::string_view line) {
        if (!line.starts_with(kDevicePrefix)) return true;
        const std::string_view rest = line.substr(kDevicePrefix.size());
        const size_t colon = rest.find(':');
        if (colon == std::string_view::npos) return true;
        const std::string name(trim_unicode_whitespace(rest.substr(0, colon)));
        printers.push_back(PrinterInfo{
            .name = name,
            .displayName = name,
            .options = default_printer_options(),
            .status = std::string(),
            .description = std::string(trim_unicode_whitespace(rest.substr(colon + 1))),
            .is_default = false,
        });
        return true;
    });
    return printers;
}

std::optional<std::string> parse_default_destination(std::string_view output) {
    std::optional<std::string> destination;
    for_each_line(output, [&](std::string_view line) {
        if (line.find(kDefaultMarker) == std::string_view::npos) return true;
        // Only this first line is read, whatever it yields.
        const size_t at = line.find(kDefaultMarkerWithColon);
        if (at != std::string_view::npos) {
            std::string_view piece = line.substr(at + kDefaultMarkerWithColon.size());
            piece = piece.substr(0, piece.find(kDefaultMarkerWithColon));
            destination = std::string(trim_unicode_whitespace(piece));
        }
        return false;
    });
    return destination;
}

void mark_default(std::vector<PrinterInfo>& printers, std::string_view destination) {
    for (auto& printer : printers) {
        if (printer.name == destination) printer.is_default = true;
    }
}

Result<std::vector<PrinterInfo>> list_printers() {
    // Both questions are asked at once; each answer is used as if they had run
    // one after the other. A scheduler that does not answer would hold `lpstat`
    // for minutes: a run past its time limit is stopped and counts as failed.
    const process::Streams streams{process::Stream::Null, process::Stream::Capture,
                                   process::Stream::Capture};
    const process::TimeLimit limit{settings::print_system_timeout(),
                                   settings::kPrintSystemTimeoutSetting};
    const auto outcomes = process::run_together({
        {"lpstat", {"-v"}, streams, limit, tool_locale()},
        {"lpstat", {"-d"}, streams, limit, tool_locale()},
    });
    // Other failures fold silently into the answer; a time-out is said on
    // standard error (never on standard output, which may carry frames), so
    // that an empty list can be told from a machine without printers.
    for (const auto& outcome : outcomes) {
        if (!outcome && outcome.error() == process::timed_out_text("lpstat", limit)) {
            log_error_line("❌ " + outcome.error());
        }
    }

    auto listed = listing_of(outcomes[0], limit);
    if (!listed) return failure(listed.error());
    std::vector<PrinterInfo> printers = parse_device_lines(*listed);
    if (auto output = lpstat_output(outcomes[1])) {
        if (auto destination = parse_default_destination(*output))
            mark_default(printers, *destination);
    }
    return printers;
}

std::vector<PrinterInfo> get_printers() {
    return list_printers().value_or(std::vector<PrinterInfo>{});
}

}  // namespace korvu

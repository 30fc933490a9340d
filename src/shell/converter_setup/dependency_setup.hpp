#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/common/result.hpp"

namespace korvu::converter_setup {

// The progress texts a setup run reports, in the order they can come.
inline constexpr std::string_view kProgressCheckingConnection = "Checking internet connection...";
inline constexpr std::string_view kProgressValidatingResource =
    "Validating resource availability...";
inline constexpr std::string_view kProgressAlreadyInstalled =
    "Dependencies already installed and validated";
inline constexpr std::string_view kProgressDownloading = "Downloading wkhtmltopdf...";
inline constexpr std::string_view kProgressInstalled = "Installation complete and validated.";

// Sent instead of the download's texts when the run settles for the system's
// converter: "Using the system's wkhtmltopdf: <path>".
std::string system_converter_progress(const std::filesystem::path& system_converter);

// Smallest accepted download, and the size from which an installed copy counts.
inline constexpr std::uint64_t kMinimumConverterSize = 1'048'576;

// Receives each progress text of a run as it happens.
using ProgressCallback = std::function<void(std::string_view text)>;

struct SetupOutcome {
    bool downloaded = false;  // false when an installed copy was found
};

// One setup run: checks connectivity and the download server, then keeps an
// installed converter of at least kMinimumConverterSize bytes or downloads it
// (settings::converter_download_url(), verified against
// settings::converter_sha256()) to platform::converter_path() below the data
// folder and gives it mode 0755. When there is nothing to download (no pin) or
// the download fails, and the own copy is missing, the system's converter on
// PATH (system_wkhtmltopdf()) is taken as the installed one: the run reports
// system_converter_progress() and succeeds with `downloaded` false; what a failed
// download left at the own path is removed then. Runs are kept apart by a lock
// file in the dependencies folder. Fails with the failing step's message.
Result<SetupOutcome> initialize_dependencies(const ProgressCallback& progress);

}  // namespace korvu::converter_setup

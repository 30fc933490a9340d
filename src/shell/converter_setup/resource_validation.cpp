/*
 * Checks the configured converter URL with a HEAD request before any download. Only status 200
 * passes, and then only when the Content-Length, if it parses, is at least kMinimumAnnouncedSize.
 * A missing or unparsable length is not an error. The URL list is checked in order and stops at
 * the first failure.
 */
#include "shell/converter_setup/resource_validation.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/settings.hpp"
#include "shell/converter_setup/http_client.hpp"
#include "shell/converter_setup/http_status_text.hpp"

namespace korvu::converter_setup {
namespace {

// The announced length when the header holds visible text that reads as an
// unsigned decimal number (a leading "+" allowed); nothing otherwise.
std::optional<std::uint64_t> announced_length(const HttpAnswer& answer) {
    const auto value = answer.header("Content-Length");
    if (!value) return std::nullopt;
    // A control character other than tab, or any byte of 0x7f and up, makes the value count as
    // absent rather than as an error.
    const bool visible = std::ranges::all_of(
        *value, [](unsigned char c) { return (c >= 0x20 && c < 0x7f) || c == '\t'; });
    if (!visible) return std::nullopt;
    std::string_view digits = *value;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
    // The digits must fill the whole value: "+2048" gives 2048, while "", "12abc" or "-5" give
    // nothing. from_chars also fails on values above 2^64-1.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return length;
}

Status validate_one(HttpClient& client, const std::string& url) {
    auto answer = client.head(url);
    if (!answer) return failure("Failed to reach resource " + url + ": " + answer.error());
    switch (answer->status) {
        case 200:
            // For example, an announced length of 512 fails as too small, while 1024 or an absent
            // header passes.
            if (const auto length = announced_length(*answer);
                length && *length < kMinimumAnnouncedSize) {
                return failure("Resource at " + url + " appears too small (" +
                               std::to_string(*length) + " bytes)");
            }
            return {};
        case 403:
            return failure("Access forbidden to resource: " + url);
        case 404:
            return failure("Resource not found: " + url);
        default:
            return failure("Resource " + url + " returned HTTP " +
                           http_status_text(answer->status));
    }
}

}  // namespace

Status validate_resource_availability() {
    auto client = HttpClient::create();
    if (!client) return failure("Failed to create HTTP client: " + client.error());
    const std::vector<std::string> urls = {settings::converter_download_url()};
    for (const std::string& url : urls) {
        if (auto checked = validate_one(*client, url); !checked) return checked;
    }
    return {};
}

}  // namespace korvu::converter_setup

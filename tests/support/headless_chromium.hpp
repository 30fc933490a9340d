#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvu::test {

inline constexpr const char* kChromium = "/usr/bin/chromium";

// Debian's Chromium run headless as root on a machine without a network: no
// sandbox, no GPU, none of its own background connections, a fresh profile in
// `user_data_dir`. `rest` follows (more switches, then the page to open).
inline std::vector<std::string> headless_chromium_arguments(
    const std::filesystem::path& user_data_dir, std::vector<std::string> rest) {
    std::vector<std::string> arguments = {"--headless=new",
                                          "--no-sandbox",
                                          "--disable-gpu",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync",
                                          "--no-first-run",
                                          "--user-data-dir=" + user_data_dir.string()};
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    return arguments;
}

}  // namespace korvu::test

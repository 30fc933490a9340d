#pragma once

// The real tray application on a private desktop for end-to-end tests of its
// web user interface: the page is driven through the web view's remote
// debugging port, printers come from a private CUPS scheduler with cups-pdf
// queues, the real converter prints, and the account service (with Google's
// authorization page) is a loopback stand-in
// (frontend/tests/support/account-service.js). The browser that the
// application opens is a stand-in program first on PATH that notes the address
// and follows it with curl. Every process is started here and ended by its pid.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/platform/platform_paths.hpp"
#include "core/process/process_runner.hpp"
#include "desktop/desktop_session.hpp"
#include "desktop/devtools_client.hpp"
#include "desktop/driven_window.hpp"
#include "support/child_process.hpp"
#include "support/cups_testbed.hpp"
#include "support/file_text.hpp"
#include "support/real_converter.hpp"
#include "support/temp_dir.hpp"

namespace korvu::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

inline const fs::path kArtifacts = KORVU_ARTIFACT_DIR;

// Everything one start of the application needs around it.
class EndToEndWorld {
  public:
    // What opens an address for the application.
    enum class Browser {
        StandIn,  // notes the address and follows it (see set_browser_idle)
        None,     // PATH holds no program that opens an address at all
        Missing,  // PATH holds only an xdg-open that finds no browser, as
                  // xdg-open does on a machine without one (status 3)
    };

    struct Options {
        json service_config;
        Browser browser = Browser::StandIn;
        // Settings of the application beyond those pointing at the stand-ins.
        std::vector<std::pair<std::string, std::string>> environment;
        // The home's configuration folder (~/.config) is read-only for the
        // application: it runs in a mount namespace of its own where that
        // folder is a read-only bind mount of itself (root writes anywhere
        // else, so permissions would not stop it).
        bool read_only_config = false;
    };

    explicit EndToEndWorld(const json& service_config)
        : EndToEndWorld(Options{
              .service_config = service_config,
              .browser = Browser::StandIn,
              .environment = {},
              .read_only_config = false}) {}

    // `tray_host`: whether the desktop has a tray host from the start (see DesktopSession).
    explicit EndToEndWorld(Options world, bool tray_host = true)
        : desktop(tray_host), options_(std::move(world)) {
        // The converter: the system's wkhtmltopdf behind a script large enough
        // for the setup to keep it as an installed copy.
        const fs::path converter = platform::converter_path(home_.path() / ".local/share");
        install_real_converter(converter, 1 << 20);

        // The user's browser: notes each address, then follows it in the background.
        fs::create_directories(tools_.path() / "bin");
        for (const char* name : {"xdg-open", "google-chrome"}) {
            if (options_.browser != Browser::StandIn) break;
            const fs::path program = tools_.path() / "bin" / name;
            write_text(program, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened_file().string() +
                                    "'\n[ -e '" + idle_file().string() +
                                    "' ] || curl -sL -o /dev/null --max-time 30 \"$1\" &\n");
            fs::permissions(program, fs::perms::owner_all);
        }
        if (options_.browser == Browser::Missing) {
            const fs::path program = tools_.path() / "bin/xdg-open";
            write_text(program,
                       "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\n"
                       "exit 3\n");
            fs::permissions(program, fs::perms::owner_all);
        }

        const fs::path config = tools_.path() / "service.json";
        write_text(config, options_.service_config.dump());
        ChildOptions options;
        options.program = "/usr/bin/node";
        options.arguments = {KORVU_SOURCE_DIR "/frontend/tests/support/account-service.js",
                             config.string(), requests_file().string()};
        service_.emplace(options);
        std::string output;
        wait_for([&] {
            output += service_->unread_output();
            return output.find('\n') != std::string::npos;
        });
        service_url_ = "http://127.0.0.1:" + output.substr(0, output.find('\n'));
    }

    const std::string& service_url() const { return service_url_; }
    fs::path config_folder() const { return home_.path() / ".config/korvu-zrb"; }
    fs::path opened_file() const { return tools_.path() / "opened.txt"; }
    // While this file exists the stand-in browser only notes the addresses it
    // is given: the user has walked away from the page it would show.
    fs::path idle_file() const { return tools_.path() / "browser-idle"; }
    void set_browser_idle(bool idle) const {
        if (idle) {
            write_text(idle_file(), "");
        } else {
            fs::remove(idle_file());
        }
    }
    fs::path requests_file() const { return tools_.path() / "requests.jsonl"; }

    // The addresses the stand-in browser was asked to open.
    std::vector<std::string> opened() const {
        std::vector<std::string> lines;
        std::istringstream in(read_text(opened_file()));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The sign-in requests the account service received, as JSON bodies.
    std::vector<std::string> login_bodies() const {
        std::vector<std::string> bodies;
        std::istringstream in(read_text(requests_file()));
        for (std::string line; std::getline(in, line);) {
            const json entry = json::parse(line);
            if (entry["method"] == "POST" && entry["path"] == "/api/v1/login") {
                bodies.push_back(entry["body"]);
            }
        }
        return bodies;
    }

    ChildOptions app_options(std::uint16_t debugging_port) const {
        ChildOptions options;
        options.own_process_group = true;  // the web view's helper processes go with it
        options.environment = home_environment(home_.path().string());
        for (auto& entry : desktop.environment()) options.environment.push_back(entry);
        const char* path = std::getenv("PATH");
        // The system's own opener (/usr/bin/xdg-open) is left out with the browser.
        options.environment.emplace_back(
            "PATH", options_.browser == Browser::StandIn
                        ? (tools_.path() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")
                        : (tools_.path() / "bin").string());
        options.environment.push_back(remote_debugging_entry(debugging_port));
        options.environment.emplace_back("KORVU_ACCOUNT_SERVICE_URL", service_url_);
        options.environment.emplace_back("KORVU_GOOGLE_AUTH_ENDPOINT",
                                         service_url_ + "/o/oauth2/v2/auth");
        options.environment.emplace_back("KORVU_GOOGLE_CLIENT_ID", "e2e-client.example.test");
        options.environment.emplace_back("KORVU_CONNECTIVITY_URLS", service_url_ + "/online");
        options.environment.emplace_back("KORVU_CONVERTER_URL",
                                         service_url_ + "/downloads/wkhtmltopdf");
        options.environment.emplace_back("KORVU_EXTENSION_STORE_CHROME_URL",
                                         service_url_ + "/store/chrome");
        for (const auto& entry : options_.environment) options.environment.push_back(entry);
        if (options_.read_only_config) {
            const fs::path config = home_.path() / ".config";
            fs::create_directories(config);
            options.arguments = {"--mount",
                                 "--propagation",
                                 "private",
                                 "/bin/sh",
                                 "-c",
                                 "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && "
                                 "exec \"$1\"",
                                 config.string(),
                                 options.program};
            options.program = "/usr/bin/unshare";
        }
        return options;
    }

    CupsTestbed cups{{"A", "B"}};
    DesktopSession desktop;

  private:
    Options options_;
    TempDir home_{"ui-e2e-home"};
    TempDir tools_{"ui-e2e-tools"};
    std::optional<ChildProcess> service_;
    std::string service_url_;
};

// Keeps the application's window as a picture in the artefacts folder.
inline void keep_window_picture(EndToEndWorld& world, const std::string& name) {
    keep_window_picture(world.desktop, name);
}

// An answer of the account service stand-in to a sign-in with this token.
inline json login_answer(const std::string& token) {
    return {{"status", 200},
            {"body",
             {{"status", true},
              {"message", "ok"},
              {"data",
               {{"access_token", token},
                {"user", {{"id", 3}, {"name", "Omar Saleh"}, {"email", "omar@example.test"}}}}}}}};
}

}  // namespace korvu::test

#pragma once

// A private desktop for tests of the tray application: an X server (Xvfb) with
// a grey desktop background, a compositing manager (xcompmgr, so the
// transparent window shows the desktop through), a tray host (trayer; left out on request and
// started later, as on a desktop without a tray or with one that comes up late), a session bus
// (dbus-daemon) and a monitor of that bus (dbus-monitor) that sees every notification call.
// Every process is started here and ended by its pid when the object goes.

#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/process/process_runner.hpp"
#include "support/child_process.hpp"
#include "support/wait_for.hpp"

namespace korvu::test {

struct WindowBox {
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

class DesktopSession {
  public:
    explicit DesktopSession(bool with_tray_host = true)
        : xvfb_(ChildOptions{.program = "/usr/bin/Xvfb",
                             .arguments = {"-displayfd", "1", "-screen", "0", "1920x1080x24",
                                           "-nolisten", "tcp"}}) {
        std::string number;
        wait_for([&] {
            number += xvfb_.unread_output();
            return number.find('\n') != std::string::npos;
        });
        display_ = std::string(":") + number.substr(0, number.find('\n'));

        process::run("env", {"DISPLAY=" + display_, "xsetroot", "-solid", "#808890"},
                     {process::Stream::Null, process::Stream::Null, process::Stream::Null});
        compositor_.emplace(
            ChildOptions{.program = "/usr/bin/xcompmgr", .environment = {{"DISPLAY", display_}}});

        bus_.emplace(ChildOptions{.program = "/usr/bin/dbus-daemon",
                                  .arguments = {"--session", "--nofork", "--print-address=1"}});
        std::string address;
        wait_for([&] {
            address += bus_->unread_output();
            return address.find('\n') != std::string::npos;
        });
        bus_address_ = address.substr(0, address.find('\n'));

        monitor_.emplace(ChildOptions{
            .program = "/usr/bin/dbus-monitor",
            .arguments = {"--address", bus_address_,
                          "interface='org.freedesktop.Notifications',member='Notify'"}});
        if (with_tray_host) start_tray_host();
    }

    // Starts the tray host (once); it owns the system tray selection when this returns.
    void start_tray_host() {
        if (tray_) return;
        tray_.emplace(ChildOptions{.program = "/usr/bin/trayer",
                                   .arguments = {"--edge", "top", "--align", "right", "--widthtype",
                                                 "request", "--height", "24"},
                                   .environment = {{"DISPLAY", display_}}});
        wait_for([&] { return !find_windows("^panel$").empty(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    const std::string& display() const { return display_; }
    const std::string& bus_address() const { return bus_address_; }

    // The environment a program on this desktop needs.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment() const {
        return {{"DISPLAY", display_},
                {"DBUS_SESSION_BUS_ADDRESS", bus_address_},
                {"WAYLAND_DISPLAY", std::nullopt},
                {"QT_QPA_PLATFORM", "xcb"}};
    }

    // Everything the bus monitor has seen so far.
    std::string notifications() { return monitor_->unread_output(); }

    // Runs xdotool on this desktop; answers its standard output.
    std::string xdotool(const std::vector<std::string>& arguments) const {
        std::vector<std::string> command = {"DISPLAY=" + display_, "xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        auto outcome =
            process::run("env", command,
                         {process::Stream::Null, process::Stream::Capture, process::Stream::Null});
        return outcome ? outcome->output : std::string();
    }

    // Windows whose name matches `name_pattern`, with their geometry; with
    // `visible_only`, those that are mapped and viewable (xdotool's own
    // visibility filter misses menus and embedded tray icons).
    std::vector<WindowBox> find_windows(const std::string& name_pattern,
                                        bool visible_only = true) const {
        std::vector<std::string> arguments = {"search", "--name", name_pattern};
        std::vector<WindowBox> boxes;
        std::istringstream ids(xdotool(arguments));
        for (std::string id; std::getline(ids, id);) {
            if (id.empty()) continue;
            if (visible_only && !viewable(id)) continue;
            WindowBox box{std::stoul(id)};
            std::istringstream shell(xdotool({"getwindowgeometry", "--shell", id}));
            for (std::string line; std::getline(shell, line);) {
                const auto eq = line.find('=');
                if (eq == std::string::npos) continue;
                const std::string key = line.substr(0, eq);
                const int value = std::stoi(line.substr(eq + 1));
                if (key == "X") box.x = value;
                if (key == "Y") box.y = value;
                if (key == "WIDTH") box.width = value;
                if (key == "HEIGHT") box.height = value;
            }
            boxes.push_back(box);
        }
        return boxes;
    }

    // Every window of the display with its absolute geometry, in one query.
    std::vector<WindowBox> all_windows() const {
        auto outcome =
            process::run("env", {"DISPLAY=" + display_, "xwininfo", "-root", "-tree"},
                         {process::Stream::Null, process::Stream::Capture, process::Stream::Null});
        std::vector<WindowBox> boxes;
        if (!outcome) return boxes;
        static const std::regex line(
            R"(^\s*(0x[0-9a-f]+) .*\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+?(-?\d+)\+?(-?\d+)\s*$)");
        std::istringstream text(outcome->output);
        for (std::string row; std::getline(text, row);) {
            std::smatch m;
            if (!std::regex_match(row, m, line)) continue;
            boxes.push_back({std::stoul(m[1].str(), nullptr, 16), std::stoi(m[4].str()),
                             std::stoi(m[5].str()), std::stoi(m[2].str()), std::stoi(m[3].str())});
        }
        return boxes;
    }

    bool viewable(const std::string& id) const {
        auto outcome =
            process::run("env", {"DISPLAY=" + display_, "xwininfo", "-id", id},
                         {process::Stream::Null, process::Stream::Capture, process::Stream::Null});
        return outcome && outcome->output.find("Map State: IsViewable") != std::string::npos;
    }

    // A visible window named `name` of exactly this size.
    std::optional<WindowBox> visible_window(const std::string& name, int width, int height) const {
        for (const auto& box : find_windows("^" + name + "$")) {
            if (box.width == width && box.height == height) return box;
        }
        return std::nullopt;
    }

    void click(int x, int y, int button = 1) const {
        xdotool(
            {"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
    }

    // Saves the whole screen as a PNG.
    bool screenshot(const std::string& path) const {
        auto outcome =
            process::run("env", {"DISPLAY=" + display_, "import", "-window", "root", path},
                         {process::Stream::Null, process::Stream::Null, process::Stream::Null});
        return outcome && outcome->success();
    }

  private:
    ChildProcess xvfb_;
    std::optional<ChildProcess> compositor_;
    std::optional<ChildProcess> bus_;
    std::optional<ChildProcess> monitor_;
    std::optional<ChildProcess> tray_;
    std::string display_;
    std::string bus_address_;
};

}  // namespace korvu::test

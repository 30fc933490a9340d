// A native-messaging host stopped (SIGSTOP) half-way through a save holds the
// save lock until it runs again. Saves over the WebSocket then wait for the
// lock a bounded time and fail, while listings, reads and prints are answered
// as always; the stopped host's temporary file is left alone.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/discovery/printer_discovery.hpp"
#include "core/platform/platform_paths.hpp"
#include "core/records/printer_records.hpp"
#include "core/storage/atomic_file.hpp"
#include "support/child_process.hpp"
#include "support/cups_testbed.hpp"
#include "support/private_folders.hpp"
#include "support/real_converter.hpp"
#include "support/scoped_env.hpp"
#include "ws_test_client.hpp"

namespace korvu::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Every other command must be answered while the saves still wait. Each is
// answered well within a second alone; the wait leaves a loaded machine (and
// the sanitizer build) room for all four, so only a command held behind the
// saves fails.
constexpr milliseconds kSaveLockWait{15000};
constexpr int kWaitingSaves = 6;

std::string printer_a(const std::string& display_name) {
    return R"({"name":"A","displayName":")" + display_name +
           R"(","options":{"width":"80","height":"297","zoom":"1","margin_top":"0",)"
           R"("margin_bottom":"0","margin_left":"0","margin_right":"0",)"
           R"("orientation":"Portrait","copies":"1"}})";
}

std::string save_request(const std::string& id, const std::string& display_name) {
    return R"({"id":")" + id + R"(","command":"SAVE_PRINTER_CONFIG","printers":[)" +
           printer_a(display_name) + "]}";
}

// A saved list of most of a MiB: each save reads, parses and writes all of it, so
// that a save holds the lock long enough to be stopped while it writes.
void seed_large_list(const fs::path& path) {
    std::vector<PrinterInfo> printers;
    for (int i = 0; i < 6'000; ++i) {
        PrinterInfo printer;
        printer.name = "seed-" + std::to_string(i);
        printer.displayName = "Seeded printer number " + std::to_string(i);
        printer.options = default_printer_options();
        printers.push_back(std::move(printer));
    }
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(storage::replace_file_atomically(path, printer_list_to_pretty_text(printers)));
}

bool is_stopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

// Sends saves to the host until one is caught half-way: the host is stopped as
// soon as its temporary file appears (it writes one only while it holds the
// save lock) and kept stopped when the file is still there. Answers that
// file; an empty path when no save was caught.
fs::path stop_host_mid_save(ChildProcess& host, const fs::path& folder) {
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) return {};
    fs::path caught;
    for (int attempt = 0; attempt < 100 && caught.empty(); ++attempt) {
        if (!host.send_frame(save_request("host-" + std::to_string(attempt), "From the host"))) {
            break;
        }
        fs::path created;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (created.empty() && Clock::now() < deadline) {
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            alignas(inotify_event) std::array<char, 4096> events{};
            const ssize_t length = ::read(watch, events.data(), events.size());
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
                const std::string name = event->len > 0 ? event->name : "";
                if (name.starts_with(".printer_configs.json.") && name.ends_with(".tmp")) {
                    ::kill(host.pid(), SIGSTOP);
                    created = folder / name;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (created.empty()) break;
        while (!is_stopped(host.pid())) std::this_thread::sleep_for(milliseconds(1));
        if (fs::exists(created)) {
            caught = created;
        } else {  // renamed before the stop: the save ended, try again
            ::kill(host.pid(), SIGCONT);
            (void)host.read_frame();
        }
    }
    ::close(watch);
    return caught;
}

TEST(WsSaveLock, AStoppedSaverHoldsOnlyTheSavesWhichFailAfterTheirWait) {
    CupsTestbed cups({"A"});
    PrivateFolders root("ws-save-lock");
    install_real_converter(platform::converter_path(root / "data"));
    const fs::path folder = root / "config" / "korvu-zrb";
    const fs::path store = folder / "printer_configs.json";
    seed_large_list(store);

    ChildOptions host_options;
    host_options.arguments = {"--native-messaging"};
    ChildProcess host(host_options);
    const fs::path in_progress = stop_host_mid_save(host, folder);
    ASSERT_FALSE(in_progress.empty()) << "no save of the host was caught half-way";

    ScopedEnv wait("KORVU_SAVE_LOCK_TIMEOUT_MS", std::to_string(kSaveLockWait.count()));
    AppHandle app;
    bridge::WsServerOptions options;
    // Fewer command threads than waiting saves.
    options.command_threads = 2;
    auto server = running_bridge_server(app, options);

    asio::io_context context;
    std::vector<std::unique_ptr<WsClient>> savers;
    const auto saves_sent = Clock::now();
    for (int i = 0; i < kWaitingSaves; ++i) {
        savers.push_back(connect_ws(context, server->port()));
        savers.back()->text(true);
        savers.back()->write(asio::buffer(save_request("s" + std::to_string(i), "From the page")));
    }
    std::this_thread::sleep_for(milliseconds(300));  // the saves wait for the lock

    auto other = connect_ws(context, server->port());
    other->text(true);
    for (const auto& [request, reply_start] : std::vector<std::pair<std::string, std::string>>{
             {R"({"id":"l","command":"GET_PRINTERS"})", R"({"apiVersion":1,"id":"l","printers":[)"},
             {R"({"id":"c","command":"GET_ALL_PRINTER_CONFIGS"})",
              R"({"apiVersion":1,"id":"c","printers":[)"},
             {R"({"id":"g","command":"GET_PRINTER_CONFIG","printers":[)" + printer_a("A") + "]}",
              R"({"apiVersion":1,"id":"g","printer":{)"},
             {R"({"id":"p","command":"PRINT_HTML","html":"<h1>Receipt</h1>","printers":[)" +
                  printer_a("A") + "]}",
              R"({"apiVersion":1,"id":"p","message":"Print job sent successfully")"}}) {
        SCOPED_TRACE(request.substr(0, 60));
        other->write(asio::buffer(request));
        const auto saves_wait_left =
            std::chrono::duration_cast<milliseconds>(saves_sent + kSaveLockWait - Clock::now());
        std::string reply;
        EXPECT_NO_THROW(reply = read_text(*other, std::max(saves_wait_left, milliseconds(1))));
        EXPECT_TRUE(reply.starts_with(reply_start)) << reply.substr(0, 300);
    }
    // All of them while every save still waits.
    EXPECT_LT(Clock::now() - saves_sent, kSaveLockWait);

    const std::string failed =
        R"(","message":"Failed to save printer_configs.json: the save lock )" +
        (folder / "printer_configs.json.lock").string() + " is held by another save (waited " +
        std::to_string(kSaveLockWait.count()) +
        R"x( ms, KORVU_SAVE_LOCK_TIMEOUT_MS)","success":false})x";
    for (int i = 0; i < kWaitingSaves; ++i) {
        SCOPED_TRACE(i);
        std::string reply;
        EXPECT_NO_THROW(reply = read_text(*savers[i], std::chrono::seconds(30)));
        const auto waited = Clock::now() - saves_sent;
        EXPECT_EQ(reply, R"({"apiVersion":1,"errorCode":"SAVE_FAILED","id":"s)" +
                             std::to_string(i) + failed);
        EXPECT_GE(waited, kSaveLockWait);
        EXPECT_LT(waited, kSaveLockWait + std::chrono::seconds(10));
    }
    EXPECT_EQ(cups.wait_for_pdfs("A", 1).size(), 1u);

    // The stopped host's save in progress keeps its file, and ends once the
    // host runs again; then the page saves.
    EXPECT_TRUE(fs::exists(in_progress));
    ::kill(host.pid(), SIGCONT);
    const auto host_reply = host.read_frame();
    ASSERT_TRUE(host_reply);
    EXPECT_NE(host_reply->find(R"("message":"Printer configuration saved")"), std::string::npos)
        << host_reply->substr(0, 300);
    EXPECT_FALSE(fs::exists(in_progress));
    EXPECT_TRUE(test::exchange(*savers[0], save_request("after", "From the page"))
                    .starts_with(
                        R"({"apiVersion":1,"id":"after","message":"Printer configuration saved")"));
    host.close_input();
    EXPECT_EQ(host.wait().status, 0) << host.error_output();
}

}  // namespace
}  // namespace korvu::test

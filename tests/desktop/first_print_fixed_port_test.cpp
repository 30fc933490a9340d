// The first prints on a fresh machine: a new home with no converter of the
// program's own (the distribution's wkhtmltopdf is on PATH, as the install
// script leaves it), a private CUPS scheduler with cups-pdf queues, and the real
// program. A short receipt goes through the native-messaging host and through
// the WebSocket bridge of the running tray application, and the dashboard's test
// page through the window's Test buttons; every job has to come out of cups-pdf
// as exactly one page at the size its printer asks for. The account service and
// the converter's download server are a loopback stand-in
// (frontend/tests/support/account-service.js) with no download pinned.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "bridge/websocket/ws_test_client.hpp"
#include "core/platform/platform_paths.hpp"
#include "core/process/process_runner.hpp"
#include "desktop/desktop_session.hpp"
#include "desktop/devtools_client.hpp"
#include "desktop/driven_window.hpp"
#include "support/child_process.hpp"
#include "support/cups_testbed.hpp"
#include "support/file_text.hpp"
#include "support/pdf_facts.hpp"
#include "support/print_request.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using test::kPointsPerMm;

// One queue per page size a user picks: the receipt roll, a short receipt
// slip and A4.
struct PageSize {
    std::string queue;
    std::string width;
    std::string height;
};
const std::vector<PageSize> kPageSizes = {
    {"Roll80", "80", "297"}, {"Slip80", "80", "120"}, {"Office", "210", "297"}};

const std::string kReceipt =
    "<h2>Corner Shop</h2><p>12 Dec 2026 18:04</p><table><tr><td>Tea</td><td>2.00</td></tr>"
    "<tr><td>Cake</td><td>3.50</td></tr></table><hr><p><b>Total 5.50</b></p>";

// A PRINT_HTML request for the receipt on every queue at its size.
std::string receipt_request(const std::string& id) {
    json printers = json::array();
    for (const auto& size : kPageSizes)
        printers.push_back(test::printer_record(size.queue, size.width, size.height));
    return json{{"command", "PRINT_HTML"}, {"id", id}, {"html", kReceipt}, {"printers", printers}}
        .dump();
}

TEST(FirstPrint, AFreshHomePrintsOneReceiptPagePerJobThroughEveryChannel) {
    std::vector<std::string> queues;
    for (const auto& size : kPageSizes) queues.push_back(size.queue);
    test::CupsTestbed cups(queues);
    test::DesktopSession desktop;
    test::TempDir home("first-print-home");
    test::TempDir tools("first-print-tools");
    const auto own_converter = platform::converter_path(home.path() / ".local/share");

    // The account service, whose other paths also answer the setup's checks.
    test::write_text(tools / "service.json",
                     json{{"login", json::array({{{"status", 200},
                                                  {"body",
                                                   {{"status", true},
                                                    {"message", "ok"},
                                                    {"data",
                                                     {{"access_token", "token-first-print"},
                                                      {"user",
                                                       {{"id", 9},
                                                        {"name", "Lina Haddad"},
                                                        {"email", "lina@example.test"}}}}}}}}})}}
                         .dump());
    test::ChildOptions service_options;
    service_options.program = "/usr/bin/node";
    service_options.arguments = {KORVU_SOURCE_DIR "/frontend/tests/support/account-service.js",
                                 (tools / "service.json").string(),
                                 (tools / "requests.jsonl").string()};
    test::ChildProcess service(service_options);
    std::string port_line;
    ASSERT_TRUE(test::wait_for([&] {
        port_line += service.unread_output();
        return port_line.find('\n') != std::string::npos;
    }));
    const std::string service_url = "http://127.0.0.1:" + port_line.substr(0, port_line.find('\n'));

    // 1. The native-messaging host, as the companion extension starts it.
    {
        test::ChildOptions options;
        options.arguments = {"--native-messaging"};
        options.environment = test::home_environment(home.path().string());
        test::ChildProcess host(options);
        ASSERT_TRUE(host.send_frame(receipt_request("native-1")));
        const auto reply = host.read_frame(120s);
        ASSERT_TRUE(reply.has_value()) << host.error_output();
        const json answer = json::parse(*reply);
        EXPECT_EQ(answer["success"], true) << answer;
        EXPECT_EQ(answer["message"], "Print job sent successfully") << answer;
        host.close_input();
        EXPECT_EQ(host.wait().status, 0);
    }
    for (const auto& size : kPageSizes) {
        EXPECT_EQ(cups.wait_for_pdfs(size.queue, 1, 60).size(), 1u) << size.queue;
    }

    // 2. The tray application: the WebSocket bridge and the window.
    test::DrivenWindow window([&](std::uint16_t debugging_port) {
        test::ChildOptions options =
            test::tray_app_options(home.path(), desktop, tools.path(), debugging_port);
        options.environment.emplace_back("KORVU_ACCOUNT_SERVICE_URL", service_url);
        options.environment.emplace_back("KORVU_CONNECTIVITY_URLS", service_url + "/online");
        options.environment.emplace_back("KORVU_CONVERTER_URL",
                                         service_url + "/downloads/wkhtmltopdf");
        options.environment.emplace_back("KORVU_CONVERTER_SHA256", std::nullopt);
        return options;
    });
    ASSERT_TRUE(window.driven()) << window.errors();
    std::string output;
    ASSERT_TRUE(test::wait_for([&] {
        output += window.process().unread_output();
        return output.find("WebSocket server successfully listening") != std::string::npos;
    })) << output
        << window.errors();

    {
        test::asio::io_context context;
        auto client = test::connect_ws(context, 48922);
        // The queues' page sizes are saved, as a web application would; the
        // window's test prints use them.
        for (const auto& size : kPageSizes) {
            const json saved = json::parse(test::exchange(
                *client, json{{"command", "SAVE_PRINTER_CONFIG"},
                              {"id", "save-" + size.queue},
                              {"printers", json::array({test::printer_record(size.queue, size.width,
                                                                             size.height)})}}
                             .dump()));
            ASSERT_EQ(saved["success"], true) << saved;
        }
        client->text(true);
        client->write(test::asio::buffer(receipt_request("ws-1")));
        const json printed = json::parse(test::read_text(*client, 120s));
        EXPECT_EQ(printed["success"], true) << printed;
        EXPECT_EQ(printed["message"], "Print job sent successfully") << printed;
    }
    for (const auto& size : kPageSizes) {
        EXPECT_EQ(cups.wait_for_pdfs(size.queue, 2, 60).size(), 2u) << size.queue;
    }

    // The window: sign in, the converter setup settles for the system's
    // converter, then each printer card's Test button prints the test page.
    ASSERT_TRUE(window.fill_id("auth-email", "lina@example.test"));
    ASSERT_TRUE(window.fill_id("auth-password", "secret-first-print"));
    ASSERT_TRUE(window.click_id("auth-sign-in"));
    ASSERT_TRUE(window.click_id("nav-dashboard")) << window.errors();
    const std::string settled = "Using the system's wkhtmltopdf: ";
    EXPECT_NE(window.wait_for_text("activity-card", settled).find(settled), std::string::npos);
    fs::create_directories(KORVU_ARTIFACT_DIR);
    std::this_thread::sleep_for(1s);  // the page transition ends
    EXPECT_TRUE(desktop.screenshot(KORVU_ARTIFACT_DIR "/first-print-setup.png"));

    ASSERT_TRUE(window.click_id("nav-printers"));
    for (const auto& size : kPageSizes) {
        SCOPED_TRACE(size.queue);
        EXPECT_EQ(window.test_print_on_card(size.queue), "Test print sent to " + size.queue + "!");
        EXPECT_EQ(cups.wait_for_pdfs(size.queue, 3, 60).size(), 3u);
    }
    EXPECT_TRUE(desktop.screenshot(KORVU_ARTIFACT_DIR "/first-print-printers.png"));

    // Every job of every channel: one page, at its queue's size.
    for (const auto& size : kPageSizes) {
        for (const auto& pdf : cups.wait_for_pdfs(size.queue, 3, 60)) {
            SCOPED_TRACE(pdf.string());
            const test::PdfFacts facts = test::pdf_facts(pdf);
            EXPECT_EQ(facts.pages, 1);
            EXPECT_NEAR(facts.width, std::stod(size.width) * kPointsPerMm, 1.0);
            EXPECT_NEAR(facts.height, std::stod(size.height) * kPointsPerMm, 1.0);
        }
    }
    EXPECT_FALSE(fs::exists(own_converter));
}

}  // namespace
}  // namespace korvu

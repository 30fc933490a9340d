// Page settings that cannot print, through both transports of the bridge: the
// WebSocket server (its own request handler, on a loopback port) and the built
// executable as a native-messaging host. A private CUPS scheduler with cups-pdf
// queues A (the default) and B, the real converter behind a script that notes
// every run. A refused save stores nothing; a refused print runs no converter
// and queues no job.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/platform/platform_paths.hpp"
#include "core/process/process_runner.hpp"
#include "core/records/printer_records.hpp"
#include "support/child_process.hpp"
#include "support/cups_testbed.hpp"
#include "support/file_text.hpp"
#include "support/pdf_facts.hpp"
#include "support/private_folders.hpp"
#include "websocket/ws_test_client.hpp"

namespace korvu::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::chrono::seconds kPrintDeadline{120};
const std::string kInvalid = "Invalid printer configuration: ";

// Printer B's record with the receipt defaults, changed by `changes`.
json printer_b(const json& changes) {
    json options = {{"width", "80"},        {"height", "297"},       {"zoom", "1"},
                    {"margin_top", "0"},    {"margin_bottom", "0"},  {"margin_left", "0"},
                    {"margin_right", "0"},  {"orientation", "Portrait"}, {"copies", "1"}};
    options.update(changes);
    return {{"name", "B"}, {"displayName", "B"}, {"options", options}};
}

std::string save_request(const json& printer) {
    return json{{"id", "s"}, {"command", "SAVE_PRINTER_CONFIG"}, {"printers", {printer}}}.dump();
}

std::string print_request(const std::optional<json>& printer) {
    json request = {{"id", "p"}, {"command", "PRINT_HTML"}, {"html", "<h1>Receipt</h1>"}};
    if (printer) request["printers"] = {*printer};
    return request.dump();
}

std::string refused_save(const std::string& message) {
    return R"({"apiVersion":1,"errorCode":"INVALID_CONFIG","id":"s","message":)" +
           json(message).dump() + R"(,"success":false})";
}

std::string refused_print(const std::string& message) {
    return R"({"apiVersion":1,"errorCode":"PRINT_FAILED","id":"p","message":)" +
           json(message).dump() + R"(,"success":false,"type":"PRINT_HTML_RESULT"})";
}

const std::string kPrinted =
    R"({"apiVersion":1,"id":"p","message":"Print job sent successfully","success":true,"type":"PRINT_HTML_RESULT"})";

// One request in, its one reply out.
using Ask = std::function<std::string(const std::string&)>;

class PageSettingsTest : public testing::Test {
  protected:
    CupsTestbed cups_{{"A", "B"}};
    PrivateFolders root_{"page-settings"};
    AppHandle app_;

    void SetUp() override {
        const fs::path converter = platform::converter_path(root_ / "data");
        write_text(converter, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + converter_log().string() +
                                  "'\nexec /usr/bin/wkhtmltopdf \"$@\"\n");
        fs::permissions(converter, fs::perms::owner_all);
    }

    fs::path converter_log() const { return root_ / "converter.log"; }
    fs::path configs() const { return root_ / "config" / "korvu-zrb" / "printer_configs.json"; }

    // Runs `body` once with each transport, both serving from this test's
    // folders and scheduler.
    void on_both_transports(const std::function<void(const Ask&)>& body) {
        {
            SCOPED_TRACE("WebSocket");
            auto server = running_bridge_server(app_);
            asio::io_context context;
            auto client = connect_ws(context, server->port());
            client->text(true);
            body([&](const std::string& request) {
                client->write(asio::buffer(request));
                return read_text(*client, kPrintDeadline);
            });
        }
        {
            SCOPED_TRACE("native messaging");
            ChildOptions options;
            options.arguments = {"--native-messaging"};
            ChildProcess host(options);
            body([&](const std::string& request) {
                EXPECT_TRUE(host.send_frame(request));
                return host.read_frame(kPrintDeadline).value_or("(no reply)");
            });
            host.close_input();
            EXPECT_EQ(host.wait().status, 0) << host.error_output();
        }
    }

    // Nothing reached the converter or the scheduler.
    void expect_nothing_printed() {
        EXPECT_FALSE(fs::exists(converter_log())) << read_text(converter_log());
        for (const char* queue : {"A", "B"}) EXPECT_TRUE(cups_.wait_for_pdfs(queue, 1, 1).empty());
        auto jobs = process::run(
            "lpstat", {"-h", cups_.socket(), "-o"},
            {process::Stream::Null, process::Stream::Capture, process::Stream::Null});
        ASSERT_TRUE(jobs);
        EXPECT_EQ(jobs->output, "");
    }
};

TEST_F(PageSettingsTest, PagesThatCannotPrintAreRefusedAtSaveAndAtPrint) {
    const std::string no_width = kInvalid + "margin_left and margin_right leave no printable width";
    const struct {
        json changes;
        std::string message;
    } cases[] = {
        {{{"width", "0"}}, kInvalid + "width must be greater than 0"},
        {{{"width", "-5"}}, kInvalid + "width must be greater than 0"},
        {{{"width", "abc"}}, kInvalid + "width must be a number"},
        {{{"width", "nan"}}, kInvalid + "width must be a finite number"},
        {{{"width", "inf"}}, kInvalid + "width must be a finite number"},
        {{{"width", "1e20"}}, kInvalid + "width must be at most 5080"},
        {{{"width", "99999999999999999999"}}, kInvalid + "width must be at most 5080"},
        {{{"height", "5080.5"}}, kInvalid + "height must be at most 5080"},
        {{{"width", "58"}, {"margin_left", "40"}, {"margin_right", "30"}}, no_width},
        {{{"height", "100"}, {"margin_top", "120"}},
         kInvalid + "margin_top and margin_bottom leave no printable height"},
        // 100 x 58 turned to Landscape is laid out 58 mm across.
        {{{"width", "100"},
          {"height", "58"},
          {"orientation", "Landscape"},
          {"margin_left", "40"},
          {"margin_right", "30"}},
         no_width},
        {{{"zoom", "nan"}}, kInvalid + "zoom must be a finite number"},
        {{{"orientation", "abc"}}, kInvalid + "orientation must be Portrait or Landscape"},
    };
    on_both_transports([&](const Ask& ask) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.changes.dump());
            EXPECT_EQ(ask(save_request(printer_b(c.changes))), refused_save(c.message));
            EXPECT_EQ(ask(print_request(printer_b(c.changes))), refused_print(c.message));
        }
    });
    EXPECT_FALSE(fs::exists(configs()));
    expect_nothing_printed();
}

// The largest page, and margins that leave 1 mm: a Landscape 58 x 100 page is
// laid out 100 mm across, so 49.5 + 49.5 fits where it would not on the
// Portrait page. Copies the store would refuse still print one copy.
TEST_F(PageSettingsTest, PagesAtTheEdgeOfTheRulesPrint) {
    const json largest = printer_b({{"width", "5080"}, {"height", "297"}, {"copies", "0"}});
    const json narrow = printer_b({{"width", "58"},
                                   {"height", "100"},
                                   {"orientation", "Landscape"},
                                   {"margin_left", "49.5"},
                                   {"margin_right", "49.5"},
                                   {"margin_top", "57"}});
    on_both_transports([&](const Ask& ask) {
        EXPECT_EQ(ask(print_request(largest)), kPrinted);
        EXPECT_EQ(ask(print_request(narrow)), kPrinted);
        const std::string reply = ask(save_request(narrow));
        EXPECT_NE(reply.find(R"("success":true)"), std::string::npos) << reply;
    });
    const auto pdfs = cups_.wait_for_pdfs("B", 4, kPrintDeadline.count());
    ASSERT_EQ(pdfs.size(), 4u);
    int largest_pages = 0;
    for (const auto& pdf : pdfs) {
        const PdfFacts facts = pdf_facts(pdf);
        EXPECT_GE(facts.pages, 1) << pdf;
        if (std::abs(facts.width - 5080 * kPointsPerMm) < 2) ++largest_pages;
    }
    EXPECT_EQ(largest_pages, 2);
}

// A file written before these rules keeps every entry, whatever its values;
// saving another printer keeps them, and a print on the default printer with
// such a stored page is refused with the same message.
TEST_F(PageSettingsTest, StoredPagesThatCannotPrintAreKeptAndRefusedAtPrint) {
    const auto entry = [](const std::string& name, const json& changes) {
        json printer = printer_b(changes);
        printer["name"] = printer["displayName"] = name;
        printer["status"] = nullptr;
        printer["description"] = nullptr;
        printer["is_default"] = false;
        return printer;
    };
    const json stored = json::array({
        entry("A", {{"width", "58"}, {"margin_left", "40"}, {"margin_right", "30"}}),
        entry("Old", {{"width", "nan"}, {"height", "1e20"}}),
        entry("Older", {{"width", "99999999999999999999"}, {"margin_top", "inf"}}),
    });
    write_text(configs(), stored.dump(2));

    on_both_transports([&](const Ask& ask) {
        const json listed = json::parse(ask(R"({"id":"g","command":"GET_ALL_PRINTER_CONFIGS"})"));
        ASSERT_EQ(listed["printers"].size(), 2u);
        EXPECT_EQ(listed["printers"][0]["options"], stored[0]["options"]);

        const std::string saved = ask(save_request(printer_b({{"width", "70"}})));
        EXPECT_NE(saved.find(R"("success":true)"), std::string::npos) << saved;
        auto kept = printer_list_from_json(read_text(configs()));
        ASSERT_TRUE(kept) << kept.error();
        ASSERT_EQ(kept->size(), 4u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(printer_info_to_value((*kept)[i])["options"], stored[i]["options"]);
        }
        EXPECT_EQ((*kept)[3].options.width, "70");

        EXPECT_EQ(ask(print_request(std::nullopt)),
                  refused_print(kInvalid + "margin_left and margin_right leave no printable width"));
    });
    expect_nothing_printed();
}

}  // namespace
}  // namespace korvu::test

// Commands whose bodies reach the print services and the converter setup,
// through the real dispatcher: a private CUPS scheduler with cups-pdf queues,
// the real wkhtmltopdf and `lp`, and a loopback stand-in for the network.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "core/config_store/printer_config_store.hpp"
#include "core/discovery/printer_discovery.hpp"
#include "core/platform/platform_paths.hpp"
#include "core/printing/print_html.hpp"
#include "core/storage/file_lock.hpp"
#include "shell/converter_setup/initialize_command.hpp"
#include "shell/converter_setup/stub_http_server.hpp"
#include "support/child_process.hpp"
#include "support/cups_testbed.hpp"
#include "support/file_text.hpp"
#include "support/private_folders.hpp"
#include "support/real_converter.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/ui_answers.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;
using commands::UiAnswer;
using test::json_string;

// Events sent to the user interface, from whatever thread sends them.
class EventLog {
  public:
    EventSink sink() {
        return [this](std::string_view name, std::string_view payload) {
            std::lock_guard lock(mutex_);
            events_.emplace_back(name, payload);
        };
    }
    std::vector<std::pair<std::string, std::string>> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> events_;
};

// A home, data, configuration and temporary folder of the test's own, and one
// scheduler (queues A, the default, and B) for the whole suite.
class ServiceCommands : public testing::Test {
  protected:
    static void SetUpTestSuite() { scheduler_ = new test::CupsTestbed({"A", "B"}); }
    static void TearDownTestSuite() {
        delete scheduler_;
        scheduler_ = nullptr;
    }

    void SetUp() override {
        const fs::path converter = platform::converter_path(root_ / "data");
        test::install_real_converter(converter);
    }

    fs::path app_folder() const { return root_ / "config" / "korvu-zrb"; }

    std::vector<fs::path> print_files() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(root_ / "tmp")) {
            if (entry.path().filename().string().starts_with("print_")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    static test::CupsTestbed* scheduler_;
    test::PrivateFolders root_{"ui-service-commands"};
    EventLog events_;
    test::UiCalls calls_{AppHandle(std::make_shared<AppState>(AppState::make()), events_.sink())};
};

test::CupsTestbed* ServiceCommands::scheduler_ = nullptr;

const std::string kPrinterA =
    R"({"name":"A","displayName":"Front desk","options":{"width":"100","height":"150",)"
    R"("zoom":"1","margin_top":"2","margin_bottom":"2","margin_left":"3","margin_right":"3",)"
    R"("orientation":"Portrait","copies":"1"},"status":null,"description":null,"is_default":true})";

TEST_F(ServiceCommands, PrinterListsInDeclarationOrder) {
    const auto printers = calls_.text("get_printers").answer();
    EXPECT_EQ(printers, (UiAnswer{true, serialize_printer_list(get_printers())}));
    const auto list = nlohmann::ordered_json::parse(printers.value_json);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["name"], "A");
    EXPECT_EQ(list[0]["is_default"], true);
    std::vector<std::string> keys;
    for (const auto& [key, value] : list[0].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "displayName", "options", "status",
                                              "description", "is_default"}));
    EXPECT_TRUE(list[0]["options"].begin().key() == "width");

    // A saved configuration comes back in the list that the save answers and in
    // the configured printers.
    const auto saved =
        calls_.text("save_printer_config", R"({"printer":)" + kPrinterA + "}").answer();
    ASSERT_TRUE(saved.success) << saved.value_json;
    EXPECT_EQ(saved, calls_.text("get_configured_printers").answer());
    const auto configured = nlohmann::ordered_json::parse(saved.value_json);
    EXPECT_EQ(configured[0]["displayName"], "Front desk");
    EXPECT_EQ(configured[0]["options"]["width"], "100");
    EXPECT_EQ(configured[1]["options"]["width"], "80");
}

// A stopped scheduler is not a machine without printers: both lists fail with
// lpstat's own reason, while the bridge's list stays empty as it answers.
TEST_F(ServiceCommands, PrinterListsFailWithTheReasonWhenThePrintSystemCannotBeAsked) {
    test::TempDir nothing("no-scheduler");
    test::ScopedEnv server("CUPS_SERVER", (nothing / "cups.sock").string());
    for (const char* command : {"get_printers", "get_configured_printers"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(calls_.text(command).answer(),
                  (UiAnswer{false, json_string("lpstat: Scheduler is not running.")}));
    }
    EXPECT_TRUE(get_configured_printers(calls_.app()).empty());
}

TEST_F(ServiceCommands, SaveFailuresAreTheStoresTextUnchanged) {
    auto printer = *printer_info_from_value(nlohmann::json::parse(kPrinterA));
    printer.options.zoom = "abc";
    const auto invalid = save_printer_config(calls_.app(), printer);
    ASSERT_FALSE(invalid);
    EXPECT_EQ(calls_
                  .value("save_printer_config",
                         nlohmann::json{{"printer", printer_info_to_value(printer)}})
                  .answer(),
              (UiAnswer{false, json_string(invalid.error())}));

    // A configuration folder that cannot be written.
    test::write_text(app_folder(), "not a folder");
    const auto unwritable = save_printer_config(
        calls_.app(), *printer_info_from_value(nlohmann::json::parse(kPrinterA)));
    ASSERT_FALSE(unwritable);
    EXPECT_EQ(calls_.text("save_printer_config", R"({"printer":)" + kPrinterA + "}").answer(),
              (UiAnswer{false, json_string(unwritable.error())}));
}

// A saved list the store cannot read is not replaced: the call fails with the
// reason, and the entries in the file stay for whoever repairs it.
TEST_F(ServiceCommands, SaveLeavesAnUnreadableListAndAnswersWhy) {
    const std::string cut_off = R"([{"name":"B","displayName":"Bar","options":["58")";
    test::write_text(app_folder() / "printer_configs.json", cut_off);
    EXPECT_EQ(calls_.text("save_printer_config", R"({"printer":)" + kPrinterA + "}").answer(),
              (UiAnswer{false, json_string("Failed to read printer_configs.json: " +
                                           printer_list_from_json(cut_off).error())}));
    EXPECT_EQ(test::read_text(app_folder() / "printer_configs.json"), cut_off);
}

// Saves waiting for a save lock that another process holds fail after their
// wait and meanwhile hold up none of the other commands, however many wait.
TEST_F(ServiceCommands, SavesWaitingForAHeldSaveLockHoldUpNoOtherCommand) {
    fs::create_directories(app_folder());
    const fs::path lock = app_folder() / "printer_configs.json.lock";
    test::ChildOptions holder_options;
    holder_options.program = "/usr/bin/flock";
    holder_options.arguments = {lock.string(), "sleep", "600"};
    holder_options.own_process_group = true;
    test::ChildProcess holder(holder_options);
    for (;;) {  // until the holder has the lock
        auto tried = storage::FileLock::acquire_until(lock, std::chrono::steady_clock::now());
        ASSERT_TRUE(tried) << tried.error();
        if (!*tried) break;
    }

    // The other commands must be answered while the saves still wait: each
    // alone well within a second, and the wait leaves a loaded machine (and
    // the sanitizer build) room for all three.
    constexpr std::chrono::milliseconds kWait{15000};
    test::ScopedEnv wait("KORVU_SAVE_LOCK_TIMEOUT_MS", std::to_string(kWait.count()));
    const auto started = std::chrono::steady_clock::now();
    std::vector<test::UiCalls::Call> saves;
    for (std::size_t i = 0; i < 2 * commands::TaskRuntime::kDefaultThreads; ++i) {
        saves.push_back(calls_.text("save_printer_config", R"({"printer":)" + kPrinterA + "}"));
    }
    const auto listed = calls_.text("get_printers");
    const auto configured = calls_.text("get_configured_printers");
    const auto printed =
        calls_.text("print_html_to_printers",
                    R"({"req":{"html":"<h1>Receipt</h1>","printers":[)" + kPrinterA + "]}}");
    for (const auto* call : {&listed, &configured, &printed}) {
        const auto arrival = call->box->wait(std::max(
            std::chrono::duration_cast<std::chrono::milliseconds>(started + kWait -
                                                                  std::chrono::steady_clock::now()),
            std::chrono::milliseconds(1)));
        ASSERT_TRUE(arrival);
        EXPECT_TRUE(arrival->answer.success) << arrival->answer.value_json;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, kWait);

    const auto held =
        json_string("Failed to save printer_configs.json: the save lock " + lock.string() +
                    " is held by another save (waited " + std::to_string(kWait.count()) +
                    " ms, "
                    "KORVU_SAVE_LOCK_TIMEOUT_MS)");
    for (const auto& save : saves) EXPECT_EQ(save.answer(), (UiAnswer{false, held}));
    EXPECT_GE(std::chrono::steady_clock::now() - started, kWait);
    EXPECT_EQ(scheduler_->wait_for_pdfs("A", 1).size(), 1u);

    holder.kill();
    EXPECT_TRUE(
        calls_.text("save_printer_config", R"({"printer":)" + kPrinterA + "}").answer().success);
}

// Refused and retired print calls print nothing; a good one prints once.
TEST_F(ServiceCommands, PrintsOnlyWellFormedRequests) {
    const std::string html = R"("html":"<h1>Receipt 42</h1>")";
    const std::string printers = R"("printers":[)" + kPrinterA + "]";
    const auto twice = calls_.text("print_html_to_printers",
                                   R"({"req":{)" + html + "," + printers + "," + html + "}}");
    EXPECT_EQ(twice.answer(),
              (UiAnswer{false, json_string("invalid args `req` for command "
                                           "`print_html_to_printers`: duplicate field `html`")}));
    EXPECT_EQ(
        calls_.text("korvu_print_html", R"({"req":{)" + html + "," + printers + "}}").answer(),
        (UiAnswer{true, json_string("Use print_html_to_printers instead")}));
    EXPECT_TRUE(print_files().empty());

    const auto printed =
        calls_.text("print_html_to_printers", R"({"req":{)" + html + "," + printers + "}}");
    EXPECT_EQ(printed.answer(), test::kNullAnswer);
    // Jobs are served in order: had an earlier call printed, its file would be there too.
    EXPECT_EQ(scheduler_->wait_for_pdfs("A", 1).size(), 1u);
    EXPECT_TRUE(scheduler_->wait_for_pdfs("B", 1, 1).empty());
}

TEST_F(ServiceCommands, PrintFailureIsThePrintersTextUnchanged) {
    const std::string request =
        R"({"html":"<p>x</p>","printers":[["Missing","Missing",["80","297","1","0","0","0","0","Portrait","1"],null,null]],"printer_type":null})";
    const auto direct = print_html_to_printers(
        calls_.app(), *deserialize_print_request(nlohmann::json::parse(request)));
    ASSERT_FALSE(direct);
    EXPECT_EQ(calls_.text("print_html_to_printers", R"({"req":)" + request + "}").answer(),
              (UiAnswer{false, json_string(direct.error())}));
}

// The dialog's Test Print sends its unsaved values as a request's printer; Save
// Settings sends them to the store. Both answer the same validation message, and
// the print writes, runs and queues nothing.
TEST_F(ServiceCommands, TestPrintAndSaveRefuseAPageThatCannotPrint) {
    const std::string prefix = "Invalid printer configuration: ";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"("width":"-5")", prefix + "width must be greater than 0"},
        {R"("width":"abc")", prefix + "width must be a number"},
        {R"("width":"1e20")", prefix + "width must be at most 5080"},
        {R"("margin_top":"120","height":"100")",
         prefix + "margin_top and margin_bottom leave no printable height"},
    };
    for (const auto& [changed, message] : cases) {
        SCOPED_TRACE(changed);
        const std::string printer =
            R"({"name":"B","displayName":"B","options":{"width":"80","height":"297","zoom":"1",)"
            R"("margin_top":"0","margin_bottom":"0","margin_left":"0","margin_right":"0",)"
            R"("orientation":"Portrait","copies":"1",)" +
            changed + "}}";
        const UiAnswer refused{false, json_string(message)};
        EXPECT_EQ(calls_
                      .text("print_html_to_printers",
                            R"({"req":{"html":"<h1>Korvu ZRB Test Print</h1>","printers":[)" +
                                printer + "]}}")
                      .answer(),
                  refused);
        EXPECT_EQ(calls_.text("save_printer_config", R"({"printer":)" + printer + "}").answer(),
                  refused);
    }
    EXPECT_TRUE(print_files().empty());
    EXPECT_FALSE(fs::exists(app_folder() / "printer_configs.json"));
    EXPECT_TRUE(scheduler_->wait_for_pdfs("B", 1, 1).empty());
}

// find_converter answers the converter a print would run now, and changes
// nothing: the own copy (whatever its mode), else the system's on PATH, else
// null; something other than a file in the own copy's place is no converter.
TEST_F(ServiceCommands, FindConverterNamesTheConverterAPrintWouldUse) {
    const fs::path own = platform::converter_path(root_ / "data");
    test::TempDir bin("system-bin");
    const fs::path system = bin.path() / "wkhtmltopdf";
    test::write_text(system, "#!/bin/sh\n");
    fs::permissions(system, fs::perms::owner_all);
    test::ScopedEnv path("PATH", bin.path().string());

    fs::permissions(own, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(calls_.text("find_converter").answer(), (UiAnswer{true, json_string(own.string())}));
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    fs::remove(own);
    EXPECT_EQ(calls_.text("find_converter").answer(),
              (UiAnswer{true, json_string(system.string())}));
    fs::remove(system);
    EXPECT_EQ(calls_.text("find_converter").answer(), test::kNullAnswer);

    test::write_text(system, "#!/bin/sh\n");
    fs::permissions(system, fs::perms::owner_all);
    fs::create_directory(own);
    EXPECT_EQ(calls_.text("find_converter").answer(), test::kNullAnswer);
}

TEST_F(ServiceCommands, ConverterSetupReportsProgressAndItsOutcome) {
    test::StubHttpServer server;
    server.route("/ping", {});
    test::StubRoute converter;
    converter.content_length = std::to_string(2 << 20);
    server.route("/downloads/wkhtmltopdf", converter);
    test::ScopedEnv connectivity{"KORVU_CONNECTIVITY_URLS", server.url("/ping")};
    test::ScopedEnv download{"KORVU_CONVERTER_URL", server.url("/downloads/wkhtmltopdf")};
    // An installed copy of 1 MiB is kept.
    test::write_text(platform::converter_path(root_ / "data"), std::string(1 << 20, 'x'));

    auto call = calls_.text("initialize_korvu_app");
    EXPECT_EQ(call.answered_at_return, 0u);
    EXPECT_EQ(call.answer(),
              (UiAnswer{true, json_string("Dependencies were already installed and validated.")}));
    const std::vector<std::pair<std::string, std::string>> progress = {
        {"setup-progress", json_string("Checking internet connection...")},
        {"setup-progress", json_string("Validating resource availability...")},
        {"setup-progress", json_string("Dependencies already installed and validated")},
    };
    EXPECT_EQ(events_.events(), progress);

    // Offline: the setup's own text, unchanged.
    test::ScopedEnv offline{"KORVU_CONNECTIVITY_URLS", test::closed_loopback_url("/")};
    const auto direct = converter_setup::initialize_korvu_app(AppHandle());
    ASSERT_FALSE(direct);
    const UiAnswer answer = calls_.text("initialize_korvu_app").answer();
    EXPECT_FALSE(answer.success);
    // The text names how long the refused connection took ("after 2 ms"), which
    // differs between two runs; the rest is the setup's text unchanged.
    const auto without_time = [](const std::string& text) {
        return std::regex_replace(text, std::regex("after [0-9]+ ms"), "after _ ms");
    };
    EXPECT_EQ(without_time(answer.value_json), without_time(json_string(direct.error())));
}

}  // namespace
}  // namespace korvu

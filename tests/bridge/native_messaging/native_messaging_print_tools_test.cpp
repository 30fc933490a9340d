// How the built host runs the print system's tools and the converter, seen on
// the native-messaging channel: a desktop in another language, a scheduler
// that does not answer, a temporary folder that fills up, and tools that write
// without end.
#include <signal.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/platform_paths.hpp"
#include "core/process/process_runner.hpp"
#include "support/child_process.hpp"
#include "support/cups_testbed.hpp"
#include "support/file_text.hpp"
#include "support/peak_memory.hpp"
#include "support/print_request.hpp"
#include "support/real_converter.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A host in a private home, with a temporary folder of its own.
class NativeMessagingPrintToolsTest : public testing::Test {
  protected:
    test::TempDir home_{"nm-print-tools"};

    fs::path tmp() const { return home_.path() / "tmp"; }

    test::ChildOptions options() const {
        fs::create_directories(tmp());
        test::ChildOptions options;
        options.arguments = {"--native-messaging"};
        options.environment = test::home_environment(home_.path().string());
        options.environment.emplace_back("TMPDIR", tmp().string());
        return options;
    }

    fs::path converter() const {
        return platform::converter_path(home_.path() / ".local" / "share");
    }

    // An executable script at `path`.
    static void write_script(const fs::path& path, const std::string& script) {
        test::write_text(path, script);
        fs::permissions(path, fs::perms::owner_all);
    }
};

std::string print_failed(const std::string& id, const std::string& message) {
    return json{{"apiVersion", 1},  {"errorCode", "PRINT_FAILED"}, {"id", id}, {"message", message},
                {"success", false}, {"type", "PRINT_HTML_RESULT"}}
        .dump();
}

// A desktop in German: `lpstat` would answer "Gerät für …" and
// "systemvoreingestelltes Ziel: …". The queues, one with a name beyond ASCII
// and the default, are listed all the same.
TEST_F(NativeMessagingPrintToolsTest, AGermanDesktopListsTheQueuesAndTheDefault) {
    test::CupsTestbed cups({"Kassé_1", "A"});
    const std::vector<std::pair<std::string, std::optional<std::string>>> german = {
        {"LANG", "de_DE.UTF-8"},
        {"LANGUAGE", "de"},
        {"LC_ALL", std::nullopt},
        {"LC_MESSAGES", std::nullopt},
        {"LC_CTYPE", std::nullopt}};

    // The print system's tool does speak German in that environment.
    std::vector<process::EnvironmentChange> as_desktop;
    for (const auto& [name, value] : german) as_desktop.push_back({name, value});
    const auto asked =
        process::run("lpstat", {"-d"},
                     {process::Stream::Null, process::Stream::Capture, process::Stream::Capture},
                     {}, as_desktop);
    ASSERT_TRUE(asked) << asked.error();
    ASSERT_EQ(asked->output, "systemvoreingestelltes Ziel: Kassé_1\n");

    test::ChildOptions settings = options();
    settings.environment.insert(settings.environment.end(), german.begin(), german.end());
    test::ChildProcess host(std::move(settings));
    ASSERT_TRUE(host.send_frame(R"({"id":"g1","command":"GET_PRINTERS"})"));
    const auto reply = host.read_frame();
    ASSERT_TRUE(reply);
    const json options = {{"copies", "1"},
                          {"height", "297"},
                          {"margin_bottom", "0"},
                          {"margin_left", "0"},
                          {"margin_right", "0"},
                          {"margin_top", "0"},
                          {"orientation", "Portrait"},
                          {"width", "80"},
                          {"zoom", "1"}};
    const json expected = {{"apiVersion", 1},
                           {"id", "g1"},
                           {"printers",
                            {{{"description", "cups-pdf:/A"},
                              {"displayName", "A"},
                              {"is_default", false},
                              {"name", "A"},
                              {"options", options},
                              {"status", ""}},
                             {{"description", "cups-pdf:/Kass___1"},
                              {"displayName", "Kassé_1"},
                              {"is_default", true},
                              {"name", "Kassé_1"},
                              {"options", options},
                              {"status", ""}}}},
                           {"success", true},
                           {"type", "AVAILABLE_PRINTERS"}};
    EXPECT_EQ(json::parse(*reply), expected) << *reply;
    host.close_input();
    EXPECT_EQ(host.wait().status, 0);
}

// A scheduler that is stopped never answers. The converter does not ask it, so
// the print fails at `lp`'s time limit, naming `lp`, not at the converter's.
TEST_F(NativeMessagingPrintToolsTest, AStoppedSchedulerFailsThePrintAtLpsTimeLimit) {
    test::CupsTestbed cups({"A"});
    test::install_real_converter(converter());
    const pid_t cupsd = cups.pid();
    ASSERT_GT(cupsd, 0);
    test::ChildOptions settings = options();
    settings.environment.emplace_back("KORVU_PRINT_SYSTEM_TIMEOUT_MS", "2000");
    test::ChildProcess host(std::move(settings));

    ASSERT_EQ(::kill(cupsd, SIGSTOP), 0);
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(host.send_frame(test::print_request("p1", "<p>Receipt</p>", "A")));
    const auto reply = host.read_frame(std::chrono::seconds(60));
    const auto took = std::chrono::steady_clock::now() - began;
    ::kill(cupsd, SIGCONT);

    EXPECT_EQ(reply,
              print_failed("p1", "lp timed out after 2000 ms (KORVU_PRINT_SYSTEM_TIMEOUT_MS)"));
    EXPECT_GE(took, std::chrono::milliseconds(2000));
    EXPECT_LT(took, std::chrono::seconds(30));
    host.close_input();
    EXPECT_EQ(host.wait().status, 0);
}

// The converter ends with success even when its temporary folder fills up
// while it writes, leaving a PDF cut short. That is a failed print, and
// nothing reaches the queue; the same page prints where there is room.
TEST_F(NativeMessagingPrintToolsTest, APdfCutShortByAFullTemporaryFolderFailsThePrint) {
    test::CupsTestbed cups({"A"});
    test::install_real_converter(converter());
    // A short page that grows to a PDF of some hundred KiB.
    const std::string page =
        "<div id=\"lines\"></div><script>var s = ''; for (var i = 0; i < 3000; ++i) "
        "s += '<p>Line ' + i + ' of a long receipt</p>'; "
        "document.getElementById('lines').innerHTML = s;</script>";
    struct Case {
        const char* size;
        bool printed;
    };
    size_t jobs = 0;
    for (const Case& c : {Case{"64k", false}, Case{"64m", true}}) {
        SCOPED_TRACE(c.size);
        // The host runs in a mount namespace of its own, where its temporary
        // folder is a small file system that goes with it.
        test::ChildOptions settings = options();
        settings.program = "/usr/bin/unshare";
        settings.arguments = {"--mount",
                              "--propagation",
                              "private",
                              "sh",
                              "-c",
                              "mount -t tmpfs -o size=$1 tmpfs \"$2\" && exec \"$3\" "
                              "--native-messaging",
                              "sh",
                              c.size,
                              tmp().string(),
                              KORVU_EXECUTABLE};
        test::ChildProcess host(std::move(settings));
        ASSERT_TRUE(host.send_frame(test::print_request("p1", page, "A")));
        const auto reply = host.read_frame(std::chrono::seconds(120));
        ASSERT_TRUE(reply) << host.error_output();
        if (c.printed) {
            EXPECT_EQ(
                *reply,
                R"({"apiVersion":1,"id":"p1","message":"Print job sent successfully","success":true,"type":"PRINT_HTML_RESULT"})");
            ++jobs;
        } else {
            const json answer = json::parse(*reply);
            const std::string message = answer.value("message", "");
            EXPECT_EQ(answer.value("errorCode", ""), "PRINT_FAILED") << *reply;
            EXPECT_TRUE(message.starts_with("wkhtmltopdf failed: the PDF it wrote is incomplete ("))
                << message;
            EXPECT_TRUE(message.ends_with(" bytes); the disk may be full")) << message;
        }
        host.close_input();
        EXPECT_EQ(host.wait().status, 0);
        EXPECT_EQ(cups.wait_for_pdfs("A", jobs).size(), jobs);
    }
    EXPECT_EQ(jobs, 1u);
}

// A converter that writes 50 MiB to standard error and fails: the reply
// carries the first lines of it and stays small, and so does the host.
TEST_F(NativeMessagingPrintToolsTest, AConverterFloodingItsErrorOutputGetsABoundedReply) {
    write_script(converter(),
                 "#!/bin/sh\nyes 'Error: cannot render page' | head -c 52428800 >&2\nexit 1\n");
    test::ChildProcess host(options());
    ASSERT_TRUE(host.send_frame(test::print_request("p1", "<p>x</p>", "A")));
    const auto reply = host.read_frame(std::chrono::seconds(60));
    ASSERT_TRUE(reply);
    const long peak = test::peak_resident_kib(std::to_string(host.pid()));

    EXPECT_LT(reply->size(), 2 * process::kErrorTextLimit);
    const json answer = json::parse(*reply);
    EXPECT_EQ(answer.value("errorCode", ""), "PRINT_FAILED");
    const std::string message = answer.value("message", "");
    EXPECT_TRUE(
        message.starts_with("wkhtmltopdf failed: Error: cannot render page\n"
                            "Error: cannot render page\n"))
        << message.substr(0, 200);
    EXPECT_TRUE(message.ends_with("Error: cannot render page\n")) << message.size();
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 64 * 1024) << "KiB";
    host.close_input();
    EXPECT_EQ(host.wait().status, 0);
}

// An `lpstat` that never stops writing is drained and dropped until its time
// limit: the listing is empty, the time-out is said on standard error, and the
// host's memory stays small.
TEST_F(NativeMessagingPrintToolsTest, AnEndlessLpstatIsStoppedAtItsTimeLimitInBoundedMemory) {
    const fs::path bin = home_.path() / "bin";
    write_script(bin / "lpstat", "#!/bin/sh\nexec yes 'device for Q: cups-pdf:/Q'\n");
    test::ChildOptions settings = options();
    settings.environment.emplace_back("PATH", bin.string() + ":" + std::getenv("PATH"));
    settings.environment.emplace_back("KORVU_PRINT_SYSTEM_TIMEOUT_MS", "3000");
    test::ChildProcess host(std::move(settings));

    ASSERT_TRUE(host.send_frame(R"({"id":"g1","command":"GET_PRINTERS"})"));
    EXPECT_EQ(
        host.read_frame(std::chrono::seconds(60)),
        R"({"apiVersion":1,"id":"g1","printers":[],"success":true,"type":"AVAILABLE_PRINTERS"})");
    // Kept whole, the output grows by GBs within the time limit; drained, the
    // host stays near 20 MiB (more in the sanitizer build, whose allocator
    // holds freed buffers back for a while).
    const long peak = test::peak_resident_kib(std::to_string(host.pid()));
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 256 * 1024) << "KiB";
    host.close_input();
    EXPECT_EQ(host.wait().status, 0);
    EXPECT_NE(host.error_output().find(
                  "❌ lpstat timed out after 3000 ms (KORVU_PRINT_SYSTEM_TIMEOUT_MS)"),
              std::string::npos)
        << host.error_output();
}

}  // namespace
}  // namespace korvu

// Every reply of the bridge commands as the built executable writes it on the
// native-messaging channel, against a private print scheduler with the queues
// A (the default) and B.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/platform/platform_paths.hpp"
#include "core/records/printer_records.hpp"
#include "core/storage/atomic_file.hpp"
#include "support/child_process.hpp"
#include "support/cups_testbed.hpp"
#include "support/file_text.hpp"
#include "support/real_converter.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;

// Options every queue lists with when nothing is saved for it, keys in the sorted order the host
// writes them.
const std::string kDefaultOptions =
    R"({"copies":"1","height":"297","margin_bottom":"0","margin_left":"0","margin_right":"0","margin_top":"0","orientation":"Portrait","width":"80","zoom":"1"})";
// Queue A as the host lists it: A is the scheduler's default.
const std::string kQueueA =
    R"({"description":"cups-pdf:/A","displayName":"A","is_default":true,"name":"A","options":)" +
    kDefaultOptions + R"(,"status":""})";
const std::string kQueueB =
    R"({"description":"cups-pdf:/B","displayName":"B","is_default":false,"name":"B","options":)" +
    kDefaultOptions + R"(,"status":""})";
// Both queues in the order the host lists them, A first.
const std::string kBothQueues = "[" + kQueueA + "," + kQueueB + "]";

// A request record for printer B with the given option texts.
std::string printer_b(const std::string& display_name, const std::string& width,
                      const std::string& zoom, const std::string& extra = "") {
    // The options object is closed before extra, so extra adds fields to the record itself, such
    // as ,"status":"x".
    return R"({"name":"B","displayName":")" + display_name + R"(","options":{"width":")" + width +
           R"(","height":"297","zoom":")" + zoom +
           R"(","margin_top":"0","margin_bottom":"0","margin_left":"0","margin_right":"0","orientation":"Portrait","copies":"1"})" +
           extra + "}";
}

// One request and the exact reply it must get.
struct Exchange {
    std::string request;
    std::string reply;
};

class NativeMessagingRepliesTest : public testing::Test {
  protected:
    // Declared first, so the scheduler is up before the home folder is made and torn down after
    // it.
    test::CupsTestbed cups_{{"A", "B"}};
    test::TempDir home_{"nm-replies"};

    test::ChildOptions options() const {
        test::ChildOptions options;
        options.arguments = {"--native-messaging"};
        options.environment = test::home_environment(home_.path().string());
        return options;
    }

    fs::path converter() const {
        return platform::converter_path(home_.path() / ".local" / "share");
    }

    // Sends each request in turn and compares each reply byte for byte.
    void run_exchanges(const std::vector<Exchange>& exchanges, test::ChildOptions settings) {
        // One host serves all exchanges, so each sees what the ones before it saved.
        test::ChildProcess host(std::move(settings));
        for (const auto& exchange : exchanges) {
            ASSERT_TRUE(host.send_frame(exchange.request));
            // A failed send stops the run, while a wrong reply is reported and the next exchange
            // still goes.
            EXPECT_EQ(host.read_frame(), exchange.reply) << exchange.request;
        }
        host.close_input();
        const auto end = host.wait();
        EXPECT_EQ(end.status, 0) << host.error_output();
        // No reply beyond those the list expects may be left.
        EXPECT_EQ(host.unread_output(), "");
    }
};

// Each command's answers, success and failure, from one host in one run.
TEST_F(NativeMessagingRepliesTest, EveryCommandOutcome) {
    // The saved record carries status x; the reply's printer echoes it, while the merged list
    // takes status from the print system.
    const std::string saved_b = printer_b("Kitchen", "58", "1", R"(,"status":"x")");
    const std::string merged_b =
        R"({"description":"cups-pdf:/B","displayName":"Kitchen","is_default":false,"name":"B","options":{"copies":"1","height":"297","margin_bottom":"0","margin_left":"0","margin_right":"0","margin_top":"0","orientation":"Portrait","width":"58","zoom":"1"},"status":""})";
    // The echo fills in the request's record: description is null and status stays x.
    const std::string echoed_b =
        R"({"description":null,"displayName":"Kitchen","is_default":false,"name":"B","options":{"copies":"1","height":"297","margin_bottom":"0","margin_left":"0","margin_right":"0","margin_top":"0","orientation":"Portrait","width":"58","zoom":"1"},"status":"x"})";
    // The converter path the host looks for in the home; the failed print must name it.
    const std::string missing_converter = converter().string();
    // No converter of the host's own and none along PATH, which holds only the
    // print system's tools.
    const fs::path tools = home_.path() / "print-system-only";
    fs::create_directories(tools);
    // PATH gets links to lpstat and lp only, so the print system answers but no converter can be
    // found anywhere.
    for (const char* tool : {"lpstat", "lp"}) {
        fs::create_symlink(fs::path("/usr/bin") / tool, tools / tool);
    }
    test::ChildOptions without_converter = options();
    without_converter.environment.emplace_back("PATH", tools.string());

    // The exchanges run in order: pings with and without id, both listings, a lookup by name,
    // lookups with no printer and with a name in the wrong case, an empty save, a zoom out of
    // range, a good save, a lookup by the saved display name, prints without HTML and without
    // converter, and two commands that differ from KORVU_PING by case or a trailing blank.
    run_exchanges(
        {
            {R"({"id":"r1","command":"KORVU_PING"})",
             R"({"apiVersion":1,"id":"r1","success":true,"transport":"nativeMessaging","type":"KORVU_READY"})"},
            {R"({"command":"KORVU_PING"})",
             R"({"apiVersion":1,"id":null,"success":true,"transport":"nativeMessaging","type":"KORVU_READY"})"},
            {R"({"id":"r1","command":"GET_PRINTERS"})",
             R"({"apiVersion":1,"id":"r1","printers":)" + kBothQueues +
                 R"(,"success":true,"type":"AVAILABLE_PRINTERS"})"},
            {R"({"id":"r1","command":"GET_ALL_PRINTER_CONFIGS"})",
             R"({"apiVersion":1,"id":"r1","printers":)" + kBothQueues +
                 R"(,"success":true,"type":"ALL_PRINTER_CONFIGS"})"},
            {R"({"id":"r1","command":"GET_PRINTER_CONFIG","printers":[)" +
                 printer_b("B", "1", "1") + "]}",
             R"({"apiVersion":1,"id":"r1","printer":)" + kQueueB +
                 R"(,"success":true,"type":"PRINTER_CONFIG"})"},
            {R"({"id":"r1","command":"GET_PRINTER_CONFIG"})",
             R"({"apiVersion":1,"errorCode":"PRINTER_NOT_FOUND","id":"r1","message":"Printer not found: ","success":false})"},
            {R"({"id":"r1","command":"GET_PRINTER_CONFIG","printers":[{"name":"b","displayName":"b","options":["1","1","1","0","0","0","0","Portrait","1"]}]})",
             R"({"apiVersion":1,"errorCode":"PRINTER_NOT_FOUND","id":"r1","message":"Printer not found: b","success":false})"},
            {R"({"id":"r1","command":"SAVE_PRINTER_CONFIG","printers":[]})",
             R"({"apiVersion":1,"errorCode":"INVALID_CONFIG","id":"r1","message":"No printer configuration provided","success":false})"},
            {R"({"id":"r1","command":"SAVE_PRINTER_CONFIG","printers":[)" +
                 printer_b("B", "80", "7") + "]}",
             R"({"apiVersion":1,"errorCode":"INVALID_CONFIG","id":"r1","message":"Invalid printer configuration: zoom must be between 0.1 and 5","success":false})"},
            {R"({"id":"r1","command":"SAVE_PRINTER_CONFIG","printers":[)" + saved_b + "]}",
             R"({"apiVersion":1,"id":"r1","message":"Printer configuration saved","printer":)" +
                 echoed_b + R"(,"printers":[)" + kQueueA + "," + merged_b +
                 R"(],"success":true,"type":"PRINTER_CONFIG_UPDATED"})"},
            // The saved display name finds the printer too.
            {R"({"id":"r1","command":"GET_PRINTER_CONFIG","printers":[)" +
                 printer_b("Kitchen", "1", "1") + "]}",
             R"({"apiVersion":1,"id":"r1","printer":)" + merged_b +
                 R"(,"success":true,"type":"PRINTER_CONFIG"})"},
            {R"({"id":"r1","command":"PRINT_HTML","html":null})",
             R"({"apiVersion":1,"errorCode":"INVALID_ARGUMENT","id":"r1","message":"HTML data is required","success":false,"type":"PRINT_HTML_RESULT"})"},
            {R"({"id":"r1","command":"PRINT_HTML","html":"<p>x</p>"})",
             R"({"apiVersion":1,"errorCode":"PRINT_FAILED","id":"r1","message":"wkhtmltopdf binary not found at: )" +
                 missing_converter + R"(","success":false,"type":"PRINT_HTML_RESULT"})"},
            {R"({"id":"r1","command":"korvu_ping"})",
             R"({"apiVersion":1,"errorCode":"UNKNOWN_COMMAND","id":"r1","message":"Unknown command","success":false})"},
            {R"({"command":"KORVU_PING "})",
             R"({"apiVersion":1,"errorCode":"UNKNOWN_COMMAND","id":null,"message":"Unknown command","success":false})"},
        },
        without_converter);
}

// A save whose folder cannot be made answers SAVE_FAILED with the OS error.
TEST_F(NativeMessagingRepliesTest, SaveFailsWhenTheFolderCannotBeMade) {
    // A file where the program's folder belongs: no file can be written below it.
    fs::create_directories(home_.path() / ".config");
    // A plain file named korvu-zrb stands where the program's folder must be made.
    std::ofstream(home_.path() / ".config" / "korvu-zrb") << "in the way";
    test::ChildProcess host(options());
    ASSERT_TRUE(host.send_frame(R"({"id":"r1","command":"SAVE_PRINTER_CONFIG","printers":[)" +
                                printer_b("B", "80", "1") + "]}"));
    const auto reply = host.read_frame();
    ASSERT_TRUE(reply);
    EXPECT_TRUE(
        reply->starts_with(R"({"apiVersion":1,"errorCode":"SAVE_FAILED","id":"r1","message":")"))
        << *reply;
    // Only the error code, OS error 17 or 20, and the reply's frame are fixed; the message before
    // it is not checked.
    EXPECT_TRUE(reply->ends_with(R"x( (os error 17)","success":false})x") ||
                reply->ends_with(R"x( (os error 20)","success":false})x"))
        << *reply;
}

// Two saves of a 33 MiB displayName would make printer_configs.json larger than
// can be read back; the second is refused with the reason, and the entries
// already saved stay. The host runs under umask 0 and still writes the file
// owner-only.
TEST_F(NativeMessagingRepliesTest, ASaveThatWouldMakeTheFileUnreadableIsRefused) {
    const fs::path file = home_.path() / ".config" / "korvu-zrb" / "printer_configs.json";
    // 33 << 20 is 34603008 bytes; one such name fits, two together exceed the 64 MiB the file may
    // hold.
    const std::string huge(33u << 20, 'x');
    const auto save = [](const std::string& id, const std::string& printer) {
        return R"({"id":")" + id + R"(","command":"SAVE_PRINTER_CONFIG","printers":[)" + printer +
               "]}";
    };
    // The host inherits umask 0 at its start and the test's own umask comes back right after, so
    // the 0600 checks show the host sets the mode itself.
    const mode_t previous = ::umask(0);
    test::ChildProcess host(options());
    ::umask(previous);

    ASSERT_TRUE(host.send_frame(save("s1", printer_b("Kitchen", "58", "1"))));
    // The first save of an ordinary record must succeed before the large ones.
    const auto kitchen = host.read_frame();
    ASSERT_TRUE(kitchen && kitchen->find(R"("success":true)") != std::string::npos) << *kitchen;
    ASSERT_TRUE(host.send_frame(
        save("s2", R"({"name":"Archive","displayName":")" + huge +
                       R"(","options":["80","297","1","0","0","0","0","Portrait","1"]})")));
    const auto archive = host.read_frame(std::chrono::seconds(120));
    ASSERT_TRUE(archive && archive->find(R"("success":true)") != std::string::npos);
    // The file as it stands after two good saves, to compare against after the refusal.
    const std::string before = test::read_text(file);
    EXPECT_EQ(test::file_mode(file), 0600u);

    ASSERT_TRUE(host.send_frame(
        save("s3", R"({"name":"Archive 2","displayName":")" + huge +
                       R"(","options":["80","297","1","0","0","0","0","Portrait","1"]})")));
    // The third 33 MiB name would push the file past 64 MiB, so the save is refused with that
    // reason.
    EXPECT_EQ(
        host.read_frame(std::chrono::seconds(120)),
        R"({"apiVersion":1,"errorCode":"SAVE_FAILED","id":"s3","message":"Failed to write printer_configs.json: the file would exceed 64 MiB","success":false})");
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing two 33 MiB texts.
    EXPECT_TRUE(test::read_text(file) == before);

    // Printer B keeps its settings, and an ordinary save after the refusal keeps
    // every entry.
    ASSERT_TRUE(host.send_frame(R"({"id":"g1","command":"GET_PRINTER_CONFIG","printers":[)" +
                                printer_b("B", "1", "1") + "]}"));
    const auto b = host.read_frame();
    ASSERT_TRUE(b);
    // B still has the settings of the first save.
    EXPECT_NE(b->find(R"("displayName":"Kitchen")"), std::string::npos) << *b;
    EXPECT_NE(b->find(R"("width":"58")"), std::string::npos) << *b;
    ASSERT_TRUE(host.send_frame(save("s4", printer_b("Kitchen 2", "70", "1"))));
    const auto again = host.read_frame(std::chrono::seconds(120));
    ASSERT_TRUE(again && again->find(R"("success":true)") != std::string::npos);
    // The file is read back as a list: the entry for B, now Kitchen 2, first, Archive second, and
    // Archive 2 absent.
    const auto saved = printer_list_from_json(test::read_text(file));
    ASSERT_TRUE(saved) << saved.error();
    ASSERT_EQ(saved->size(), 2u);
    EXPECT_EQ((*saved)[0].displayName, "Kitchen 2");
    EXPECT_EQ((*saved)[1].name, "Archive");
    // Archive's name kept all 34603008 bytes.
    EXPECT_EQ((*saved)[1].displayName.size(), huge.size());
    EXPECT_EQ(test::file_mode(file), 0600u);
    host.close_input();
    EXPECT_EQ(host.wait().status, 0);
}

// A printer_configs.json the host cannot read lists as no saved settings, and a
// save answers SAVE_FAILED with the reason and leaves the file as it is.
TEST_F(NativeMessagingRepliesTest, ASaveLeavesAFileItCannotReadWithTheReason) {
    const fs::path file = home_.path() / ".config" / "korvu-zrb" / "printer_configs.json";
    // A list cut off in the middle of its first record.
    const std::string not_json = R"([{"name":"A","displayName":"Kitchen",)";
    // One byte more than storage::kMaxWholeFileSize.
    const std::string over_bound(storage::kMaxWholeFileSize + 1, ' ');
    struct Case {
        const char* what;
        std::string content;
        std::string reason;
    };
    // The expected reason is whatever the parser says of the cut-off text, so the test follows its
    // wording.
    const Case cases[] = {
        {"not a printer list", not_json, printer_list_from_json(not_json).error()},
        {"larger than 64 MiB", over_bound, "File too large (os error 27)"},
    };
    test::ChildProcess host(options());
    // One host for both cases; the file is rewritten before each, so the host must read it anew
    // for every request.
    for (const auto& [what, content, reason] : cases) {
        SCOPED_TRACE(what);
        test::write_text(file, content);
        ASSERT_TRUE(host.send_frame(R"({"id":"g1","command":"GET_ALL_PRINTER_CONFIGS"})"));
        // An unreadable file lists both queues with default options, as if nothing were saved.
        EXPECT_EQ(host.read_frame(), R"({"apiVersion":1,"id":"g1","printers":)" + kBothQueues +
                                         R"(,"success":true,"type":"ALL_PRINTER_CONFIGS"})");
        ASSERT_TRUE(host.send_frame(R"({"id":"s1","command":"SAVE_PRINTER_CONFIG","printers":[)" +
                                    printer_b("Kitchen", "58", "1") + "]}"));
        EXPECT_EQ(host.read_frame(),
                  R"({"apiVersion":1,"errorCode":"SAVE_FAILED","id":"s1","message":)" +
                      nlohmann::json("Failed to read printer_configs.json: " + reason).dump() +
                      R"(,"success":false})");
        // The refused save left the file byte for byte as written.
        EXPECT_TRUE(test::read_text(file) == content);
    }
    host.close_input();
    EXPECT_EQ(host.wait().status, 0);
}

TEST_F(NativeMessagingRepliesTest, PrintsOnTheGivenPrinterAndReadsOn) {
    // The real converter, so the print goes through to a PDF on the scheduler.
    test::install_real_converter(converter());

    // The print request and the ping after it arrive together: printing must
    // not consume the input that follows it.
    test::ChildProcess host(options());
    // Print request and ping in one write: the ping is answered only if printing left the ping's
    // bytes on the input.
    ASSERT_TRUE(
        host.write(test::ChildProcess::frame(
                       R"({"id":"p1","command":"PRINT_HTML","html":"<p>Receipt</p>","printers":[)" +
                       printer_b("B", "80", "1") + "]}") +
                   test::ChildProcess::frame(R"({"id":"r2","command":"KORVU_PING"})")));
    EXPECT_EQ(
        host.read_frame(std::chrono::seconds(120)),
        R"({"apiVersion":1,"id":"p1","message":"Print job sent successfully","success":true,"type":"PRINT_HTML_RESULT"})");
    EXPECT_EQ(
        host.read_frame(),
        R"({"apiVersion":1,"id":"r2","success":true,"transport":"nativeMessaging","type":"KORVU_READY"})");
    // One PDF arrives on B, the printer named in the request, and none on A, the default.
    EXPECT_EQ(cups_.wait_for_pdfs("B", 1).size(), 1u);
    EXPECT_TRUE(cups_.wait_for_pdfs("A", 1, 0).empty());
    host.close_input();
    EXPECT_EQ(host.wait().status, 0);
}

}  // namespace
}  // namespace korvu

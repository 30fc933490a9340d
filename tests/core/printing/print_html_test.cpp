// Whole print calls against a private CUPS scheduler with cups-pdf queues, the
// real converter (reached through a small script at the data-folder path) and
// the real `lp`.
#include "core/printing/print_html.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "core/discovery/printer_discovery.hpp"
#include "core/platform/platform_paths.hpp"
#include "core/process/process_runner.hpp"
#include "support/cups_testbed.hpp"
#include "support/file_text.hpp"
#include "support/noted_processes.hpp"
#include "support/pdf_facts.hpp"
#include "support/private_folders.hpp"
#include "support/real_converter.hpp"
#include "support/scoped_env.hpp"
#include "support/silent_server.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;

using test::kPointsPerMm;

// A home, data, configuration and temporary folder of the test's own.
class PrintHtmlTest : public testing::Test {
  protected:
    // The tests build every path from this root: the data folder holds the converter, config holds
    // the stored printer list, and tmp holds the print_ files that print_files() counts.
    test::PrivateFolders root_{"print-html"};
    // Passed unchanged to every print_html_to_printers call in these tests.
    AppHandle app_;
    // Left empty for tests that need no scheduler. start_scheduler fills it, and the testbed then
    // lives as long as the fixture.
    std::optional<test::CupsTestbed> scheduler_;

    // Returns a reference into scheduler_. Each test calls this at most once, because emplacing
    // again would destroy the testbed an earlier reference points to.
    const test::CupsTestbed& start_scheduler(const std::vector<std::string>& queues) {
        return scheduler_.emplace(queues);
    }

    // The path where a print call looks for the program's own converter, derived from the data
    // folder. The missing-converter test checks where it ends.
    fs::path converter() const { return platform::converter_path(root_ / "data"); }

    // Installs a converter script without execute permission: every print call
    // has to make it executable.
    void install_converter(const std::string& script) {
        // Overwrites any earlier script, so a test can install a new converter for each case.
        test::write_text(converter(), script);
        // Replaces all permission bits with owner read and write. Any execute bit found after a
        // call was therefore set by the call itself.
        fs::permissions(converter(), fs::perms::owner_read | fs::perms::owner_write);
    }

    // A converter that notes each run's arguments before running the real one.
    void install_logging_converter() {
        // "$*" joins all arguments with blanks, so each run appends exactly one line. exec then
        // hands the unchanged arguments to the real converter, which does the actual conversion.
        install_converter("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" +
                          (root_ / "converter.log").string() +
                          "'\nexec /usr/bin/wkhtmltopdf \"$@\"\n");
    }
    // One entry per converter run, in run order. An empty list means the converter never ran and
    // the log was never written.
    std::vector<std::string> converter_runs() const {
        std::vector<std::string> runs;
        std::istringstream in(test::read_text(root_ / "converter.log"));
        for (std::string line; std::getline(in, line);) runs.push_back(line);
        return runs;
    }

    // Only entries in tmp whose names start with print_ are counted. Sorting puts a call's .html
    // before its .pdf, because 'h' sorts before 'p', and the failure tests rely on that order.
    std::vector<fs::path> print_files() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(root_ / "tmp")) {
            if (entry.path().filename().string().starts_with("print_")) {
                found.push_back(entry.path());
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }
};

// Page size and copies are passed as text, not numbers, so tests can hand in forms such as "+003"
// or values with blanks. The defaults are an 80 by 297 mm page and one copy.
PrinterInfo target(std::string name, std::string width = "80", std::string height = "297",
                   std::string copies = "1") {
    PrinterInfo printer;
    printer.name = name;
    printer.displayName = name;
    printer.options = default_printer_options();
    printer.options.width = std::move(width);
    printer.options.height = std::move(height);
    printer.options.copies = std::move(copies);
    return printer;
}

using test::pdf_facts;
using test::PdfFacts;

// Converts the expected millimetres to the PDF's points and allows 1.0 of slack on each side,
// because the converter rounds page sizes.
void expect_page_size_mm(const PdfFacts& facts, double width_mm, double height_mm) {
    EXPECT_NEAR(facts.width, width_mm * kPointsPerMm, 1.0);
    EXPECT_NEAR(facts.height, height_mm * kPointsPerMm, 1.0);
}

// The "-" argument makes pdftotext write to standard output, which is captured. If the run fails,
// an empty string is returned, so a later find() fails the expectation instead of throwing.
std::string pdf_text(const fs::path& pdf) {
    auto outcome =
        process::run("pdftotext", {pdf.string(), "-"},
                     {process::Stream::Null, process::Stream::Capture, process::Stream::Null});
    return outcome ? outcome->output : "";
}

// The scheduler's page log: one line per finished job ("<queue> <user> <job>
// [<time>] total <pages times copies> ..."), waited for until it has `count` lines.
std::vector<std::string> page_log(const test::CupsTestbed& scheduler, size_t count) {
    // Rereads the whole log on each round, because lines appear as jobs finish. It polls every 100
    // ms and gives up after 20 s, returning what it has so the caller's size check reports the
    // shortfall instead of hanging.
    const fs::path log = scheduler.page_log();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::string> lines;
    for (;;) {
        lines.clear();
        std::istringstream in(test::read_text(log));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        if (lines.size() >= count || std::chrono::steady_clock::now() > deadline) return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The number of copies a job of the page log was printed with.
int copies_in(const std::string& page_log_line, const PdfFacts& job_pdf) {
    // The log's total is pages times copies. For example, a total of 3 on a one-page PDF gives 3
    // copies, while a total of 3 on a two-page PDF is not divisible and gives -1. The zero-page
    // guard avoids a division by zero.
    const auto at = page_log_line.find(" total ");
    if (at == std::string::npos || job_pdf.pages == 0) return -1;
    // Adding 7 skips the seven characters of " total ". stoi reads the leading digits and ignores
    // the fields after them.
    const int total = std::stoi(page_log_line.substr(at + 7));
    return total % job_pdf.pages == 0 ? total / job_pdf.pages : -1;
}

// The scheduler's only job went to `queue` at the given page size and copies.
void expect_single_job(const test::CupsTestbed& scheduler, const std::string& queue,
                       double width_mm, double height_mm, int copies) {
    // Waits for the queue's first PDF and requires exactly one, so a duplicate job also fails the
    // check.
    const auto pdfs = scheduler.wait_for_pdfs(queue, 1);
    ASSERT_EQ(pdfs.size(), 1u);
    const PdfFacts job = pdf_facts(pdfs[0]);
    expect_page_size_mm(job, width_mm, height_mm);
    const auto log = page_log(scheduler, 1);
    ASSERT_EQ(log.size(), 1u);
    // Appending the blank keeps queue A from matching a line for a queue whose name only starts
    // with A.
    EXPECT_TRUE(log[0].starts_with(queue + " ")) << log[0];
    EXPECT_EQ(copies_in(log[0], job), copies) << log[0];
}

// With no printers, the call falls back to the default queue and its stored settings, as a later
// test shows.
PrintRequest request(std::string html, std::vector<PrinterInfo> printers = {}) {
    PrintRequest made;
    made.html = std::move(html);
    made.printers = std::move(printers);
    return made;
}

// The mode of print files that a failed call leaves behind (0600).
const fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;
// symlink_status reads a link's own mode instead of its target's. The mask keeps only the
// permission bits.
fs::perms mode_of(const fs::path& path) {
    return fs::symlink_status(path).permissions() & fs::perms::mask;
}

// The copies text "+003" must reach the scheduler as 3 copies, so a leading plus and zeros are
// accepted.
TEST_F(PrintHtmlTest, ReceiptReachesTheQueueAtItsPageSizeWithItsCopies) {
    const auto& scheduler = start_scheduler({"A"});
    install_converter(test::kRealConverterScript);

    auto printed = print_html_to_printers(
        app_, request("<h1>Receipt</h1>", {target("A", "80", "297", "+003")}));
    ASSERT_TRUE(printed) << printed.error();

    expect_single_job(scheduler, "A", 80, 297, 3);

    // A successful call removes both its page and its PDF.
    EXPECT_TRUE(print_files().empty());
    // install_converter left the script at 0600; the call must have made it rwxr-xr-x before
    // running it.
    EXPECT_EQ(fs::status(converter()).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
}

// B comes first in the request, so it must be converted and submitted first, each with its own
// size and copies.
TEST_F(PrintHtmlTest, TwoTargetsPrintInRequestOrderEachWithItsOwnSettings) {
    const auto& scheduler = start_scheduler({"A", "B"});
    install_logging_converter();

    auto printed = print_html_to_printers(
        app_,
        request("<p>Order 17</p>", {target("B", "100", "150", "2"), target("A", "58", "210")}));
    ASSERT_TRUE(printed) << printed.error();

    const auto runs = converter_runs();
    ASSERT_EQ(runs.size(), 2u);
    // The logged arguments start with the page width and height of the target being converted.
    EXPECT_TRUE(runs[0].starts_with("--page-width 100mm --page-height 150mm")) << runs[0];
    EXPECT_TRUE(runs[1].starts_with("--page-width 58mm --page-height 210mm")) << runs[1];

    const auto b = scheduler.wait_for_pdfs("B", 1);
    const auto a = scheduler.wait_for_pdfs("A", 1);
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(a.size(), 1u);
    const PdfFacts b_job = pdf_facts(b[0]);
    const PdfFacts a_job = pdf_facts(a[0]);
    expect_page_size_mm(b_job, 100, 150);
    expect_page_size_mm(a_job, 58, 210);

    // The scheduler numbers and logs jobs in the order they were submitted.
    const auto log = page_log(scheduler, 2);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].starts_with("B ")) << log[0];
    // B asked for 2 copies; A kept the default of 1.
    EXPECT_EQ(copies_in(log[0], b_job), 2) << log[0];
    EXPECT_TRUE(log[1].starts_with("A ")) << log[1];
    EXPECT_EQ(copies_in(log[1], a_job), 1) << log[1];
    EXPECT_TRUE(print_files().empty());
}

TEST_F(PrintHtmlTest, StandardInputIsLeftUnreadForTheProgram) {
    // In native-messaging mode standard input carries the browser's frames; the
    // converter and lp share it but must not consume any of it.
    const auto& scheduler = start_scheduler({"A"});
    install_converter(test::kRealConverterScript);
    // The frame is written into the pipe before the call, so any read by a child would consume it.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The length is given explicitly because the literal contains zero bytes, which would
    // otherwise end the string early. The frame is 17 bytes long.
    const std::string frame = std::string("\x0d\x00\x00\x00{\"id\":\"next\"}", 17);
    ASSERT_EQ(::write(fds[1], frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    // Keeps the real standard input so it can be restored after the call.
    const int saved_input = ::dup(0);
    ASSERT_EQ(::dup2(fds[0], 0), 0);

    auto printed = print_html_to_printers(app_, request("<p>x</p>", {target("A")}));

    ::fcntl(0, F_SETFL, O_NONBLOCK);
    char buffer[64];
    // All 17 bytes should still be there; the 64-byte buffer has room to spare.
    const ssize_t left = ::read(0, buffer, sizeof buffer);
    ::dup2(saved_input, 0);
    ::close(saved_input);
    ::close(fds[0]);
    ::close(fds[1]);
    // The assertions come after standard input is restored, so a failure cannot leave the
    // descriptors redirected.
    ASSERT_TRUE(printed) << printed.error();
    EXPECT_EQ(scheduler.wait_for_pdfs("A", 1).size(), 1u);
    ASSERT_GT(left, 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(left)), frame);
}

// Nope is converted first, and its lp submission fails, so the call stops before A is converted.
TEST_F(PrintHtmlTest, UnknownFirstQueueEndsTheCallBeforeTheSecond) {
    start_scheduler({"A"});
    install_logging_converter();

    auto printed =
        print_html_to_printers(app_, request("<p>Order 17</p>", {target("Nope"), target("A")}));
    ASSERT_FALSE(printed);
    EXPECT_EQ(printed.error(),
              "Printer Nope failed or not found. Check if the printer name is correct.");
    // Only one converter run happened, the one for Nope.
    EXPECT_EQ(converter_runs().size(), 1u);

    // Both files of the failed call stay, readable by the owner only.
    const auto files = print_files();
    // The sort in print_files puts the .html before the .pdf of the same stem.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].extension(), ".html");
    EXPECT_EQ(files[1].extension(), ".pdf");
    EXPECT_EQ(files[0].stem(), files[1].stem());
    for (const auto& file : files) EXPECT_EQ(mode_of(file), kOwnerOnly) << file;
    // The page on disk is the request's fragment wrapped in the print layout.
    EXPECT_NE(test::read_text(files[0]).find("<body><p>Order 17</p></body></html>"),
              std::string::npos);
    EXPECT_NE(pdf_text(files[1]).find("Order 17"), std::string::npos);
}

TEST_F(PrintHtmlTest, NoPrintersInTheRequestUsesTheDefaultQueueWithItsStoredSettings) {
    // B is the default but not the first queue; it has a stored configuration.
    const auto& scheduler = start_scheduler({"A", "B"});
    // Makes B the scheduler's default queue; the -h argument points lpadmin at the private
    // scheduler's socket.
    auto made_default =
        process::run("lpadmin", {"-h", scheduler.socket(), "-d", "B"},
                     {process::Stream::Null, process::Stream::Null, process::Stream::Null});
    ASSERT_TRUE(made_default && made_default->success());
    // The stored entry for B gives 100 by 150 mm and 2 copies, which the job must carry in place
    // of the default target values.
    test::write_text(root_ / "config/korvu-zrb/printer_configs.json", R"([
  {
    "name": "B",
    "displayName": "Bar",
    "options": {
      "width": "100",
      "height": "150",
      "zoom": "1",
      "margin_top": "0",
      "margin_bottom": "0",
      "margin_left": "0",
      "margin_right": "0",
      "orientation": "Portrait",
      "copies": "2"
    },
    "status": null,
    "description": null,
    "is_default": false
  }
])");
    install_converter(test::kRealConverterScript);

    // The request names no printers.
    auto printed = print_html_to_printers(app_, request("<h1>Receipt</h1>"));
    ASSERT_TRUE(printed) << printed.error();

    expect_single_job(scheduler, "B", 100, 150, 2);
    // A receives nothing.
    EXPECT_TRUE(scheduler.wait_for_pdfs("A", 1, 1).empty());
}

// With no queues at all, the page is still written, but nothing is converted.
TEST_F(PrintHtmlTest, NoPrintersAnywhereIsAnsweredAfterThePageIsWritten) {
    start_scheduler({});
    install_converter(test::kRealConverterScript);

    auto printed = print_html_to_printers(app_, request("<h1>Receipt</h1>"));
    ASSERT_FALSE(printed);
    EXPECT_EQ(printed.error(), "No printers are configured or available.");
    const auto files = print_files();
    // Only the page remains; no PDF was made.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".html");
    EXPECT_EQ(mode_of(files[0]), kOwnerOnly);
}

// CUPS splits an `lp` option value at blanks: a width of "80 job-hold-until=
// indefinite" would add a job option of its own. Nothing is written or run.
TEST_F(PrintHtmlTest, PageSizeTextsWithBlanksOrControlsAreRefusedBeforeAnythingRuns) {
    // A logging converter, so the test can show that no run happened.
    install_logging_converter();
    const std::string width = "Invalid printer configuration: width must be a number";
    const std::string height = "Invalid printer configuration: height must be a number";
    // Each case is a width, a height and the expected error. The bad values sit on the second
    // target, so every target is checked before the first one is converted.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"80 job-hold-until=indefinite", "297", width},
        {"80", "297\tx", height},
        {"80\n", "297", width},
        {"80",
         "\xC2\xA0"
         "297",
         height},  // no-break space
        {"8\x7F"
         "0",
         "297", width},
        {"80\x1B", "297 ", width},  // width is checked first
    };
    // The loop goes through every case in the table.
    for (const auto& [w, h, answer] : cases) {
        SCOPED_TRACE(w + "|" + h);
        auto printed =
            print_html_to_printers(app_, request("<p>x</p>", {target("A"), target("B", w, h)}));
        ASSERT_FALSE(printed);
        EXPECT_EQ(printed.error(), answer);
    }
    // No case ran the converter or left a print file.
    EXPECT_TRUE(converter_runs().empty());
    EXPECT_TRUE(print_files().empty());
}

// Stored settings take the same check when the default queue is used.
TEST_F(PrintHtmlTest, TheDefaultPrintersStoredPageSizeIsHeldToTheSameRule) {
    start_scheduler({"A"});
    install_logging_converter();
    // A stored list in positional array form, whose height "297 x" contains a blank.
    test::write_text(root_ / "config/korvu-zrb/printer_configs.json",
                     R"([["A","A",["80","297 x","1","0","0","0","0","Portrait","1"],null,null]])");
    auto printed = print_html_to_printers(app_, request("<p>x</p>"));
    ASSERT_FALSE(printed);
    EXPECT_EQ(printed.error(), "Invalid printer configuration: height must be a number");
    EXPECT_TRUE(converter_runs().empty());
}

// With PATH set to an empty folder, no fallback converter can be found.
TEST_F(PrintHtmlTest, MissingConverterNamesItsPathAndLeavesThePage) {
    // None of the program's own and none along PATH.
    test::ScopedEnv path("PATH", (root_ / "empty-bin").string());
    auto printed = print_html_to_printers(app_, request("<p>x</p>", {target("A")}));
    ASSERT_FALSE(printed);
    // The error names the program's own converter path, not the PATH search.
    EXPECT_EQ(printed.error(), "wkhtmltopdf binary not found at: " + converter().string());
    EXPECT_TRUE(converter().string().ends_with("/korvu-zrb/dependencies/linux/wkhtmltopdf"));
    // The page was written before the converter lookup failed.
    const auto files = print_files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".html");
    EXPECT_EQ(mode_of(files[0]), kOwnerOnly);
}

// Each case installs a converter that fails in its own way and checks the error text the call
// returns.
TEST_F(PrintHtmlTest, ConverterThatFailsIsAnsweredWithItsErrorText) {
    struct Case {
        std::string script;
        std::string answer;
    };
    // Only standard error goes into the answer; the standard output line "ignored" does not.
    const Case cases[] = {
        // Standard error decoded as UTF-8, an invalid byte replaced by U+FFFD.
        {"#!/bin/sh\nprintf 'Exit with code 1 due to network error: \\377\\n' >&2\n"
         "echo ignored\nexit 1\n",
         "wkhtmltopdf failed: Exit with code 1 due to network error: \xEF\xBF\xBD\n"},
        {"#!/bin/sh\nkill -TERM $$\n", "wkhtmltopdf failed: "},
        // Not a program the system can start.
        {"\x7f"
         "ELF not really\n",
         "Exec format error (os error 8)"},
    };
    for (const Case& c : cases) {
        // Each case overwrites the script and removes its execute bit again.
        install_converter(c.script);
        auto printed =
            print_html_to_printers(app_, request("<p>x</p>", {target("A"), target("B")}));
        ASSERT_FALSE(printed);
        EXPECT_EQ(printed.error(), c.answer);

        // Both files are checked and then removed, so the next case starts from an empty count.
        const auto files = print_files();
        ASSERT_EQ(files.size(), 2u);
        for (const auto& file : files) {
            EXPECT_EQ(mode_of(file), kOwnerOnly) << file;
            fs::remove(file);
        }
    }
}

// Standard error text is reported only when the converter fails.
TEST_F(PrintHtmlTest, ConverterWarningsOnStandardErrorWithSuccessAreDropped) {
    const auto& scheduler = start_scheduler({"A"});
    install_converter(
        "#!/bin/sh\necho 'Warning: something odd' >&2\n"
        "exec /usr/bin/wkhtmltopdf \"$@\"\n");

    auto printed = print_html_to_printers(app_, request("<p>x</p>", {target("A")}));
    ASSERT_TRUE(printed) << printed.error();
    EXPECT_EQ(scheduler.wait_for_pdfs("A", 1).size(), 1u);
    // The call succeeded, so both files were removed.
    EXPECT_TRUE(print_files().empty());
}

// Failures to start a program come back as the system's error text.
TEST_F(PrintHtmlTest, StartFailuresAreTheSystemErrorText) {
    install_converter(test::kRealConverterScript);
    {
        // No lp along the search path.
        test::ScopedEnv path("PATH", (root_ / "empty-bin").string());
        // The converter is found at its absolute path, so only the lp lookup fails.
        auto printed = print_html_to_printers(app_, request("<p>x</p>", {target("A")}));
        ASSERT_FALSE(printed);
        EXPECT_EQ(printed.error(), "No such file or directory (os error 2)");
        // Conversion succeeded before lp failed, so both the page and the PDF remain.
        EXPECT_EQ(print_files().size(), 2u);
    }
    {
        // A temporary folder that does not exist: the page cannot be written.
        test::ScopedEnv tmpdir("TMPDIR", (root_ / "no-such-folder").string());
        // The call writes its files into the folder that TMPDIR names; a missing folder fails the
        // first write.
        auto printed = print_html_to_printers(app_, request("<p>x</p>", {target("A")}));
        ASSERT_FALSE(printed);
        EXPECT_EQ(printed.error(), "No such file or directory (os error 2)");
    }
}

// A fresh machine: no converter of the program's own, the distribution's
// wkhtmltopdf on PATH. Short pages (the dashboard's test page, a receipt) come
// out on exactly one page per copy at the receipt and A4 sizes.
TEST_F(PrintHtmlTest, WithoutAnOwnConverterTheOneOnPathPrintsShortPagesOnOnePage) {
    // Each case prints through the converter found on PATH and checks for one page, the page size,
    // the copies and the converter arguments.
    const auto& scheduler = start_scheduler({"A"});
    const fs::path system_bin = root_ / "system-bin";
    // A logging wrapper placed ahead of the system's converter on PATH.
    test::write_text(system_bin / "wkhtmltopdf", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" +
                                                     (root_ / "converter.log").string() +
                                                     "'\nexec /usr/bin/wkhtmltopdf \"$@\"\n");
    fs::permissions(system_bin / "wkhtmltopdf", fs::perms::owner_all);
    // The wrapper folder is put first and the inherited PATH kept after it.
    test::ScopedEnv path("PATH", system_bin.string() + ":" + std::getenv("PATH"));
    // The program's own converter is absent.
    ASSERT_FALSE(fs::exists(converter()));

    const std::string test_page =
        "<h1>Korvu ZRB Test Print</h1><p>If you can see this, your printer is correctly "
        "configured!</p>";
    const std::string receipt =
        "<h2>Corner Shop</h2><table><tr><td>Tea</td><td>2.00</td></tr><tr><td>Cake</td>"
        "<td>3.50</td></tr></table><hr><p><b>Total 5.50</b></p>";
    struct Case {
        std::string width, height;
        const std::string* html;
        std::string copies;
        std::string margin;  // all four margins, in mm
    };
    const std::vector<Case> cases = {
        {"80", "297", &test_page, "1", "0"},  {"80", "120", &test_page, "2", "0"},
        {"210", "297", &test_page, "1", "0"}, {"80", "297", &receipt, "1", "0"},
        {"80", "120", &receipt, "1", "4"},    {"210", "297", &receipt, "3", "10"},
    };
    // The number of jobs submitted so far, which is also the number of PDFs and log lines to wait
    // for.
    size_t jobs = 0;
    // wait_for_pdfs returns every PDF made so far, so the one not seen before is the job just
    // printed.
    std::set<fs::path> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width + "x" + c.height + " copies " + c.copies + " margins " + c.margin);
        PrinterInfo printer = target("A", c.width, c.height, c.copies);
        // The same margin text is applied to all four sides.
        printer.options.margin_top = printer.options.margin_bottom = c.margin;
        printer.options.margin_left = printer.options.margin_right = c.margin;
        auto printed = print_html_to_printers(app_, request(*c.html, {printer}));
        ASSERT_TRUE(printed) << printed.error();
        ++jobs;

        fs::path newest;
        for (const auto& pdf : scheduler.wait_for_pdfs("A", jobs)) {
            // insert reports true only for a path not seen before.
            if (seen.insert(pdf).second) newest = pdf;
        }
        // Exactly one new PDF per call.
        ASSERT_EQ(seen.size(), jobs);
        const PdfFacts job = pdf_facts(newest);
        EXPECT_EQ(job.pages, 1);
        // A short page must not spill onto a second page at any of these sizes.
        expect_page_size_mm(job, std::stod(c.width), std::stod(c.height));
        const auto log = page_log(scheduler, jobs);
        ASSERT_EQ(log.size(), jobs);
        // The last log line belongs to the job just printed.
        EXPECT_EQ(copies_in(log.back(), job), std::stoi(c.copies)) << log.back();
        // The page size and margins asked for are what the converter was given.
        const std::string m = c.margin + "mm";
        // The zoom "1" comes from default_printer_options, since the cases set only size, copies
        // and margins.
        EXPECT_NE(converter_runs().back().find("--page-width " + c.width + "mm --page-height " +
                                               c.height + "mm --zoom 1 --margin-top " + m +
                                               " --margin-bottom " + m + " --margin-left " + m +
                                               " --margin-right " + m),
                  std::string::npos)
            << converter_runs().back();
    }
    // One converter run per case.
    EXPECT_EQ(converter_runs().size(), cases.size());
    // The call does not install its own converter.
    EXPECT_FALSE(fs::exists(converter()));
}

// A page that loads an image from a server that accepts and never answers
// keeps the converter waiting: it is killed at its time limit, with the
// children it started.
TEST_F(PrintHtmlTest, ConverterPastItsTimeLimitIsKilledWithItsChildren) {
    // The server accepts connections and never answers, so the converter waits on the image
    // request.
    test::SilentServer hung;
    // The wrapper records each process it starts, so the test can check they all exit.
    test::NotedProcesses noted(root_ / "noted");
    noted.wrap(converter(), "/usr/bin/wkhtmltopdf");
    // A 1500 ms limit, read from the environment.
    test::ScopedEnv limit("KORVU_CONVERTER_TIMEOUT_MS", "1500");

    const auto began = std::chrono::steady_clock::now();
    auto printed = print_html_to_printers(
        app_, request("<p>Logo</p><img src=\"" + hung.url("/logo.png") + "\">", {target("A")}));
    const auto took = std::chrono::steady_clock::now() - began;

    ASSERT_FALSE(printed);
    EXPECT_EQ(printed.error(), "wkhtmltopdf timed out after 1500 ms (KORVU_CONVERTER_TIMEOUT_MS)");
    // The converter is stopped no earlier than its limit.
    EXPECT_GE(took, std::chrono::milliseconds(1500));
    EXPECT_LT(took, std::chrono::seconds(30));
    // The converter really reached the server, so the wait was on the image.
    EXPECT_GE(hung.accepted(), 1);
    // Both processes the wrapper started were recorded, and all_gone checks they no longer exist.
    ASSERT_EQ(noted.pids().size(), 2u);
    EXPECT_TRUE(noted.all_gone());
    // A timed-out call keeps its files like any other failed call.
    EXPECT_EQ(print_files().size(), 2u);
}

// A time limit too large to hold is the longest one, not one long past.
TEST_F(PrintHtmlTest, HugeConverterTimeLimitStillPrints) {
    // A 13-digit limit must work like a limit that is never reached, so the print completes.
    const auto& scheduler = start_scheduler({"A"});
    install_converter(test::kRealConverterScript);
    test::ScopedEnv limit("KORVU_CONVERTER_TIMEOUT_MS", "9999999999999");

    auto printed = print_html_to_printers(app_, request("<h1>Receipt</h1>", {target("A")}));
    ASSERT_TRUE(printed) << printed.error();
    expect_single_job(scheduler, "A", 80, 297, 1);
}

// A stopped scheduler never answers `lp`: the run is killed at its time limit.
// The converter does not ask the scheduler, so the scheduler is stopped first.
TEST_F(PrintHtmlTest, LpPastItsTimeLimitIsKilledWithItsChildren) {
    const auto& scheduler = start_scheduler({"A"});
    // The scheduler's process id, which the test stops and resumes with signals.
    const int cupsd = scheduler.pid();
    ASSERT_GT(cupsd, 0);
    install_converter(test::kRealConverterScript);
    test::NotedProcesses noted(root_ / "noted");
    // A wrapper named lp in lp-bin records every process it starts and then runs the real lp.
    noted.wrap(root_ / "lp-bin" / "lp", "/usr/bin/lp");
    // lp-bin goes first on PATH, so the call finds the wrapper.
    test::ScopedEnv path("PATH", (root_ / "lp-bin").string() + ":" + std::getenv("PATH"));
    test::ScopedEnv limit("KORVU_PRINT_SYSTEM_TIMEOUT_MS", "1500");

    // SIGSTOP freezes the scheduler, so lp never gets an answer.
    ASSERT_EQ(::kill(cupsd, SIGSTOP), 0);
    const auto began = std::chrono::steady_clock::now();
    auto printed = print_html_to_printers(app_, request("<p>x</p>", {target("A")}));
    const auto took = std::chrono::steady_clock::now() - began;
    ::kill(cupsd, SIGCONT);

    ASSERT_FALSE(printed);
    EXPECT_EQ(printed.error(), "lp timed out after 1500 ms (KORVU_PRINT_SYSTEM_TIMEOUT_MS)");
    EXPECT_LT(took, std::chrono::seconds(30));
    // Both recorded processes were killed.
    ASSERT_EQ(noted.pids().size(), 2u);
    EXPECT_TRUE(noted.all_gone());
}

// Failed calls keep their files for a look, but only the latest ones: older
// pairs go, and nothing else in the temporary folder is touched.
TEST_F(PrintHtmlTest, FailedPrintsKeepOnlyTheLatestPairs) {
    // Every call in this test fails at conversion, leaving a page and a PDF behind.
    install_converter("#!/bin/sh\necho 'cannot render' >&2\nexit 1\n");
    const fs::path tmp = root_ / "tmp";
    // Sets both access and modification times an hour back. AT_SYMLINK_NOFOLLOW changes the link's
    // own times, not those of outside.txt.
    const auto an_hour_ago = [](const fs::path& path) {
        const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    };

    // Not ours, or not a print file: all older than every failed call.
    const std::string uuid = "0123abcd-0000-4000-8000-00000000000";
    const fs::path outside = root_ / "outside.txt";
    test::write_text(outside, "keep me");
    // print_ names that are not a well-formed pair: a wrong extension, an extra suffix, upper-case
    // hex, an over-long id and an empty id. All of them must survive.
    std::vector<fs::path> foreign = {
        tmp / "other.html",
        tmp / ("print_" + uuid + "1.txt"),
        tmp / ("print_" + uuid + "2.html.bak"),
        tmp / ("print_0123ABCD-0000-4000-8000-000000000003.html"),  // upper case
        tmp / ("print_" + uuid + "4x.pdf"),
        tmp / "print_.pdf",
    };
    for (const auto& file : foreign) test::write_text(file, "x");
    // The symlink has a well-formed name but points outside tmp. It, and the file it points to,
    // must stay untouched.
    const fs::path link = tmp / ("print_" + uuid + "5.html");
    fs::create_symlink(outside, link);
    foreign.push_back(link);
    // A directory with a well-formed name must also survive.
    const fs::path folder = tmp / ("print_" + uuid + "6.pdf");
    fs::create_directory(folder);
    foreign.push_back(folder);
    for (const auto& file : foreign) an_hour_ago(file);

    // An old failed pair, and the page of a call another process is still
    // running (it holds its page locked).
    const std::string old_call = "print_" + uuid + "7";
    test::write_text(tmp / (old_call + ".html"), "old");
    test::write_text(tmp / (old_call + ".pdf"), "old");
    const fs::path running = tmp / ("print_" + uuid + "8.html");
    test::write_text(running, "running");
    for (const auto& file : {tmp / (old_call + ".html"), tmp / (old_call + ".pdf"), running}) {
        an_hour_ago(file);
    }
    // A shared lock on the running call's page, held until the close at the end. The page must
    // survive even though it is old.
    const int running_page = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(running_page, LOCK_SH), 0);

    // A call's stem is found as the one new .html that appears in tmp after it.
    std::vector<std::string> calls;  // the stem of each failed call, in order
    for (int i = 0; i < 25; ++i) {
        std::set<fs::path> before;
        for (const auto& entry : fs::directory_iterator(tmp)) before.insert(entry.path());
        auto printed = print_html_to_printers(app_, request("<p>x</p>", {target("A")}));
        ASSERT_FALSE(printed);
        EXPECT_EQ(printed.error(), "wkhtmltopdf failed: cannot render\n");
        for (const auto& entry : fs::directory_iterator(tmp)) {
            if (!before.contains(entry.path()) && entry.path().extension() == ".html") {
                calls.push_back(entry.path().stem().string());
            }
        }
        // Exactly one new page per call.
        ASSERT_EQ(calls.size(), static_cast<size_t>(i + 1));
    }

    std::set<std::string> expected;
    // 25 calls minus 20 gives 5, so calls[5] through calls[24] should keep their pairs.
    for (size_t i = calls.size() - 20; i < calls.size(); ++i) {
        expected.insert(calls[i] + ".html");
        expected.insert(calls[i] + ".pdf");
    }
    expected.insert(running.filename().string());
    for (const auto& file : foreign) expected.insert(file.filename().string());
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(tmp)) {
        left.insert(entry.path().filename().string());
    }
    // The first five pairs and the old pair are gone. The locked page, the foreign entries and the
    // latest 20 pairs remain.
    EXPECT_EQ(left, expected);
    // The file the symlink points to is unchanged.
    EXPECT_EQ(test::read_text(outside), "keep me");
    EXPECT_TRUE(fs::is_symlink(link));
    ::close(running_page);
}

}  // namespace
}  // namespace korvu

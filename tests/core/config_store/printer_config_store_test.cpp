/*
 * Tests the printer configuration store: where printer_configs.json lives, the exact text a save
 * writes, how saved entries merge with the printers discovery finds, and how saves treat files
 * they cannot read or write. Each test gets its own config home from ConfigHome, and discovery
 * sees either a CupsTestbed scheduler with the given queue names or, through NoScheduler, a
 * scheduler socket that does not exist. Throughout, a save never replaces a file whose contents it
 * failed to read, and a refused save leaves the file as it was.
 */
#include "core/config_store/printer_config_store.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "core/discovery/printer_discovery.hpp"
#include "core/storage/atomic_file.hpp"
#include "support/config_home.hpp"
#include "support/cups_testbed.hpp"
#include "support/scoped_env.hpp"
#include "support/without_home.hpp"

namespace korvu {
namespace {

// The nine options are, in order, width, height, zoom, the four margins, orientation and copies,
// as the expected file text below shows; only width varies between tests.
PrinterInfo config(std::string name, std::string display_name, std::string width = "80") {
    PrinterInfo printer;
    printer.name = std::move(name);
    printer.displayName = std::move(display_name);
    printer.options = {width, "200", "1", "0", "0", "0", "0", "Portrait", "1"};
    return printer;
}

std::vector<std::string> names(const std::vector<PrinterInfo>& printers) {
    std::vector<std::string> result;
    for (const auto& printer : printers) result.push_back(printer.name);
    return result;
}

// Tests that are not about discovery point it at a scheduler that is not there,
// which answers no printers at once.
class NoScheduler {
  public:
    // CUPS_SERVER points at a socket path inside a fresh temporary folder, so no scheduler
    // answers; folder_ is declared before server_, so it exists first and is removed last.
    NoScheduler() : server_("CUPS_SERVER", (folder_ / "no-such.sock").string()) {}

  private:
    test::TempDir folder_{"no-cups"};
    test::ScopedEnv server_;
};

TEST(PrinterConfigStore, PathIsInTheAppFolderOfTheConfigFolder) {
    test::ConfigHome home;
    // The expected path is built from the app folder under the config home that ConfigHome sets
    // up.
    EXPECT_EQ(printer_configs_path(AppHandle()), home.app_folder() / "printer_configs.json");
}

TEST(PrinterConfigStore, FirstSaveWithoutPrintersCreatesTheFolderAndAOneEntryFile) {
    test::ConfigHome home;
    test::CupsTestbed scheduler({});
    AppHandle app;
    EXPECT_TRUE(get_configured_printers(app).empty());
    EXPECT_TRUE(load_printer_configs(app).empty());

    PrinterInfo printer = config("Office", "Front desk");
    // The success value of a save is the merged list of discovered printers, empty here because
    // the scheduler has no queues, even though the file now holds one entry.
    auto answer = save_printer_config(app, printer);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_TRUE(answer->empty());
    EXPECT_EQ(load_printer_configs(app), std::vector<PrinterInfo>{printer});
}

TEST(PrinterConfigStore, FileTextIsTwoSpaceIndentedUtf8WithoutFinalNewline) {
    test::ConfigHome home;
    NoScheduler no_scheduler;
    AppHandle app;
    // Non-ASCII UTF-8, quotes, a newline and a backslash show that only quotes, backslashes and
    // controls are escaped while UTF-8 bytes are written as they are.
    PrinterInfo first = config("B\xC3\xBCro \"1\"", "K\xC3\xA4sse\n\\ \xE2\x82\xAC");
    first.status = "idle";
    first.is_default = true;
    PrinterInfo second = config("Label", "");
    second.description = "usb://x";
    ASSERT_TRUE(save_printer_config(app, first).has_value());
    ASSERT_TRUE(save_printer_config(app, second).has_value());

    // Entries keep save order; options are written as an object of named strings, an absent status
    // or description as null, and the text ends at the closing bracket.
    const std::string expected =
        "[\n"
        "  {\n"
        "    \"name\": \"B\xC3\xBCro \\\"1\\\"\",\n"
        "    \"displayName\": \"K\xC3\xA4sse\\n\\\\ \xE2\x82\xAC\",\n"
        "    \"options\": {\n"
        "      \"width\": \"80\",\n"
        "      \"height\": \"200\",\n"
        "      \"zoom\": \"1\",\n"
        "      \"margin_top\": \"0\",\n"
        "      \"margin_bottom\": \"0\",\n"
        "      \"margin_left\": \"0\",\n"
        "      \"margin_right\": \"0\",\n"
        "      \"orientation\": \"Portrait\",\n"
        "      \"copies\": \"1\"\n"
        "    },\n"
        "    \"status\": \"idle\",\n"
        "    \"description\": null,\n"
        "    \"is_default\": true\n"
        "  },\n"
        "  {\n"
        "    \"name\": \"Label\",\n"
        "    \"displayName\": \"\",\n"
        "    \"options\": {\n"
        "      \"width\": \"80\",\n"
        "      \"height\": \"200\",\n"
        "      \"zoom\": \"1\",\n"
        "      \"margin_top\": \"0\",\n"
        "      \"margin_bottom\": \"0\",\n"
        "      \"margin_left\": \"0\",\n"
        "      \"margin_right\": \"0\",\n"
        "      \"orientation\": \"Portrait\",\n"
        "      \"copies\": \"1\"\n"
        "    },\n"
        "    \"status\": null,\n"
        "    \"description\": \"usb://x\",\n"
        "    \"is_default\": false\n"
        "  }\n"
        "]";
    EXPECT_EQ(test::read_text(home.app_folder() / "printer_configs.json"), expected);
    // Only the data file and its lock file are left; no temporary files.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(home.app_folder())) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{"printer_configs.json", "printer_configs.json.lock"}));
}

TEST(PrinterConfigStore, MergeTakesOptionsAndDisplayNameButKeepsWhatDiscoveryFound) {
    test::ConfigHome home;
    test::CupsTestbed scheduler({"A", "B", "C"});
    AppHandle app;

    PrinterInfo a = config("A", "Kitchen", "58");
    a.status = "stopped";
    a.description = "elsewhere";
    a.is_default = false;
    ASSERT_TRUE(save_printer_config(app, a).has_value());
    ASSERT_TRUE(save_printer_config(app, config("B", "", "70")).has_value());
    auto answer = save_printer_config(app, config("C", "  ", "90"));
    ASSERT_TRUE(answer.has_value()) << answer.error();

    // The merged list follows the scheduler's queues; options and a non-empty displayName come
    // from the saved entry, while status, description and is_default come from discovery whatever
    // the save held.
    const auto merged = get_configured_printers(app);
    // The answer of the last save equals the merge that get_configured_printers gives afterwards.
    EXPECT_EQ(*answer, merged);
    ASSERT_EQ(names(merged), (std::vector<std::string>{"A", "B", "C"}));

    EXPECT_EQ(merged[0].options, a.options);
    EXPECT_EQ(merged[0].displayName, "Kitchen");
    EXPECT_EQ(merged[0].status, std::optional<std::string>(""));
    EXPECT_EQ(merged[0].description, std::optional<std::string>("cups-pdf:/A"));
    EXPECT_TRUE(merged[0].is_default);

    EXPECT_EQ(merged[1].options.width, "70");
    EXPECT_EQ(merged[1].displayName, "B");  // an empty saved displayName is not used
    EXPECT_EQ(merged[2].options.width, "90");
    EXPECT_EQ(merged[2].displayName, "  ");  // blanks are not empty
}

TEST(PrinterConfigStore, NamesMatchByteForByte) {
    test::ConfigHome home;
    test::CupsTestbed scheduler({"A"});
    AppHandle app;
    // Names that differ from queue A only by a leading space or by case do not match it, so A gets
    // default options and its own name as displayName, and Z, with no queue, is stored but left
    // out of the merge.
    ASSERT_TRUE(save_printer_config(app, config(" A", "Padded", "11")).has_value());
    ASSERT_TRUE(save_printer_config(app, config("a", "Lower", "12")).has_value());
    auto answer = save_printer_config(app, config("Z", "Not a queue", "13"));
    ASSERT_TRUE(answer.has_value()) << answer.error();

    EXPECT_EQ(names(load_printer_configs(app)), (std::vector<std::string>{" A", "a", "Z"}));
    ASSERT_EQ(names(*answer), std::vector<std::string>{"A"});
    EXPECT_EQ((*answer)[0].displayName, "A");
    EXPECT_EQ((*answer)[0].options, default_printer_options());
}

TEST(PrinterConfigStore, SavingANameAgainReplacesItInPlace) {
    test::ConfigHome home;
    NoScheduler no_scheduler;
    AppHandle app;
    ASSERT_TRUE(save_printer_config(app, config("A", "one")).has_value());
    ASSERT_TRUE(save_printer_config(app, config("B", "two")).has_value());
    PrinterInfo again = config("A", "three", "99");
    ASSERT_TRUE(save_printer_config(app, again).has_value());
    // The replaced entry keeps its first position rather than moving to the end.
    EXPECT_EQ(load_printer_configs(app), (std::vector<PrinterInfo>{again, config("B", "two")}));
}

TEST(PrinterConfigStore, FirstOfTwoEntriesWithOneNameCountsAndIsTheOneReplaced) {
    test::ConfigHome home;
    test::CupsTestbed scheduler({"A"});
    AppHandle app;
    // Options may also be written as an array of nine strings, which the reader accepts as well as
    // the object form.
    const std::string file =
        R"([{"name":"A","displayName":"first","options":["1","2","1","0","0","0","0","Portrait","1"]},)"
        R"({"name":"A","displayName":"second","options":["3","4","1","0","0","0","0","Portrait","1"]}])";
    test::write_text(home.app_folder() / "printer_configs.json", file);

    // Only the first entry named A takes part in the merge, giving displayName "first" and width
    // "1".
    auto merged = get_configured_printers(app);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].displayName, "first");
    EXPECT_EQ(merged[0].options.width, "1");

    // A save replaces only that first entry and keeps the duplicate after it.
    ASSERT_TRUE(save_printer_config(app, config("A", "third", "5")).has_value());
    const auto saved = load_printer_configs(app);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].displayName, "third");
    EXPECT_EQ(saved[1].displayName, "second");
}

TEST(PrinterConfigStore, UnreadableFileCountsAsEmptyAndASaveLeavesItAndSaysWhy) {
    const std::string entry =
        R"({"name":"A","displayName":"D","options":["1","2","1","0","0","0","0","Portrait","1"]})";
    // Each case is text the reader refuses: a wrong shape, a missing field, a repeated key,
    // trailing text, invalid UTF-8 or a cut-off list.
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "not json"},
        {"an object, not an array", entry},
        {"an entry without options", R"([{"name":"A","displayName":"D"}])"},
        {"a repeated key", R"([{"name":"A","name":"B","displayName":"D","options":{}}])"},
        {"text after the array", "[" + entry + "] x"},
        {"two arrays", "[" + entry + "][]"},
        {"not UTF-8",
         "[{\"name\":\"\xFF\",\"displayName\":\"D\",\"options\":"
         "[\"1\",\"2\",\"1\",\"0\",\"0\",\"0\",\"0\",\"Portrait\",\"1\"]}]"},
        {"cut off half-way", "[" + entry.substr(0, entry.size() / 2)},
    };
    test::ConfigHome home;
    test::CupsTestbed scheduler({"A"});
    AppHandle app;
    const auto path = home.app_folder() / "printer_configs.json";
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        test::write_text(path, text);
        // A refused file loads as no entries, so discovery alone decides the merge and A gets
        // default options.
        EXPECT_TRUE(load_printer_configs(app).empty());
        auto merged = get_configured_printers(app);
        ASSERT_EQ(merged.size(), 1u);
        EXPECT_EQ(merged[0].options, default_printer_options());
        EXPECT_EQ(merged[0].displayName, "A");

        // Whatever the file holds may be someone's settings: a save that could
        // not read it must not replace it.
        auto answer = save_printer_config(app, config("Other", "O"));
        ASSERT_FALSE(answer.has_value());
        // The reader's message says where the text goes wrong.
        EXPECT_TRUE(answer.error().starts_with("Failed to read printer_configs.json: "))
            << answer.error();
        // The message must give a position; its wording after the prefix is the reader's own.
        EXPECT_NE(answer.error().find(" at line "), std::string::npos) << answer.error();
        // Byte-for-byte comparison shows the refused save left the text untouched.
        EXPECT_EQ(test::read_text(path), text);
    }
}

// An empty file holds no entries a save could lose: it reads as no entries
// and the next save writes the list.
TEST(PrinterConfigStore, AnEmptyFileReadsAsNoEntriesAndASaveWritesIt) {
    test::ConfigHome home;
    NoScheduler no_scheduler;
    const auto path = home.app_folder() / "printer_configs.json";
    test::write_text(path, "");
    EXPECT_TRUE(load_printer_configs(AppHandle()).empty());
    ASSERT_TRUE(save_printer_config(AppHandle(), config("A", "D")).has_value());
    const auto saved = load_printer_configs(AppHandle());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].displayName, "D");
}

TEST(PrinterConfigStore, ReadsAFileWithWhiteSpaceAfterTheArray) {
    test::ConfigHome home;
    NoScheduler no_scheduler;
    // An entry written as an array instead of an object, with no is_default, still reads, and
    // is_default comes out false; trailing whitespace after the list is allowed.
    test::write_text(home.app_folder() / "printer_configs.json",
                     R"([["A","D",["1","2","1","0","0","0","0","Portrait","1"],null,null]])"
                     "\n \t\r\n");
    const auto saved = load_printer_configs(AppHandle());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "A");
    EXPECT_FALSE(saved[0].is_default);
}

TEST(PrinterConfigStore, AFolderInPlaceOfTheFileReadsAsEmpty) {
    test::ConfigHome home;
    NoScheduler no_scheduler;
    // A directory at the file's path loads as empty instead of failing.
    std::filesystem::create_directories(home.app_folder() / "printer_configs.json");
    EXPECT_TRUE(load_printer_configs(AppHandle()).empty());
}

// A FIFO there held every reader; a link to /dev/zero fed it without end. A
// file over the read bound was read as no entries, and the next save wiped it.
// Each reads as empty, and a save leaves it in place with the reason.
TEST(PrinterConfigStore, AFileThatCannotBeReadIsLeftAloneBySavesWithTheReason) {
    test::ConfigHome home;
    NoScheduler no_scheduler;
    const auto path = home.app_folder() / "printer_configs.json";
    const PrinterInfo kept = config("Kept", "K");
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string cause;
    };
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "Invalid argument (os error 22)"},
        {"link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", path); },
         "Invalid argument (os error 22)"},
        {"link to nothing", [&] { std::filesystem::create_symlink(path.string() + ".gone", path); },
         "No such file or directory (os error 2)"},
        {"a valid list one byte over the bound",
         [&] {
             std::string text = printer_list_to_pretty_text({kept});
             // Padding goes just before the closing bracket, so the text stays a valid list yet
             // ends up exactly kMaxWholeFileSize + 1 bytes long whatever its starting size.
             text.insert(text.size() - 1, storage::kMaxWholeFileSize + 1 - text.size(), ' ');
             test::write_text(path, text);
         },
         "File too large (os error 27)"},
    };
    for (const auto& [what, make, cause] : cases) {
        SCOPED_TRACE(what);
        std::filesystem::create_directories(home.app_folder());
        // Clears what the previous case left so make() can create its own kind of entry; remove
        // deletes a symlink itself, not its target.
        std::filesystem::remove(path);
        make();
        // lstat records the inode and size of the entry itself, not of a link's target, so a
        // replaced link or FIFO is caught as well as a rewritten file.
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);

        // The load runs on another thread with a ten-second wait, so a reader blocked on the FIFO
        // fails the test instead of hanging it.
        auto loaded =
            std::async(std::launch::async, [] { return load_printer_configs(AppHandle()); });
        const bool returned =
            loaded.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // Opening the FIFO for writing without blocking and closing it at once lets a blocked
        // reader see end of file, so the task can finish before its future is destroyed.
        if (!returned) ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
        ASSERT_TRUE(returned) << "the reader was held";
        EXPECT_TRUE(loaded.get().empty());

        auto answer = save_printer_config(AppHandle(), config("A", "D"));
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error(), "Failed to read printer_configs.json: " + cause);
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        // Same inode and same size mean the save neither replaced nor rewrote the entry.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
    }
}

// As an ordinary user, a file of another owner that the user may not read (but
// could replace, the folder being the user's) is not replaced.
TEST(PrinterConfigStore, AFileWithoutReadPermissionIsLeftAloneBySaves) {
    // Root is needed to hand the folder to another user and to run code as that user.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    test::ConfigHome home;
    NoScheduler no_scheduler;
    const auto path = home.app_folder() / "printer_configs.json";
    const std::string text = printer_list_to_pretty_text({config("Kept", "K")});
    test::write_text(path, text);
    // Mode 0600 with root as owner leaves the other user no read access.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    // The user reaches the folder and owns it; the file stays root's.
    for (const auto& folder : {home.config_folder().parent_path(), home.config_folder()}) {
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    }
    // With the app folder owned by that user, creating and replacing files there is allowed, so
    // only the store's refusal after the failed read keeps the file.
    ASSERT_EQ(::chown(home.app_folder().c_str(), test::kUnknownUid, test::kUnknownUid), 0);

    const std::string answer = test::run_as_unknown_user([] {
        if (!load_printer_configs(AppHandle()).empty()) return std::string("read entries");
        auto saved = save_printer_config(AppHandle(), config("A", "D"));
        return saved ? std::string("saved") : saved.error();
    });
    // The load found no entries, since it could not read, and the save reports the permission
    // error instead of writing.
    EXPECT_EQ(answer, "Failed to read printer_configs.json: Permission denied (os error 13)");
    EXPECT_EQ(test::read_text(path), text);
}

// A save that would make the file larger than the read bound is refused before
// anything is written: the file would read as no entries at all. A file exactly
// at the bound is written and reads back.
TEST(PrinterConfigStore, ASaveThatWouldPassTheReadBoundIsRefusedAndTheEntriesStay) {
    test::ConfigHome home;
    NoScheduler no_scheduler;
    AppHandle app;
    const auto path = home.app_folder() / "printer_configs.json";
    PrinterInfo big = config("Big", "");
    // Each x adds one byte, so the bound minus the text length with an empty displayName is the
    // count that makes the file exactly kMaxWholeFileSize.
    big.displayName.assign(storage::kMaxWholeFileSize - printer_list_to_pretty_text({big}).size(),
                           'x');
    ASSERT_TRUE(save_printer_config(app, big).has_value());
    ASSERT_EQ(std::filesystem::file_size(path), storage::kMaxWholeFileSize);
    EXPECT_EQ(load_printer_configs(app), std::vector<PrinterInfo>{big});
    const std::string at_bound = test::read_text(path);

    // A second entry would pass the bound, so the save is refused and the file is compared as
    // unchanged.
    auto answer = save_printer_config(app, config("Small", "S"));
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "Failed to write printer_configs.json: the file would exceed 64 MiB");
    EXPECT_TRUE(test::read_text(path) == at_bound);

    // Making room is a save like any other.
    ASSERT_TRUE(save_printer_config(app, config("Big", "B")).has_value());
    ASSERT_TRUE(save_printer_config(app, config("Small", "S")).has_value());
    EXPECT_EQ(names(load_printer_configs(app)), (std::vector<std::string>{"Big", "Small"}));
}

TEST(PrinterConfigStore, InvalidConfigurationIsAnsweredAndNothingIsWritten) {
    test::ConfigHome home;
    NoScheduler no_scheduler;
    // Both name and width are invalid here; only the name is reported, so it is checked first.
    PrinterInfo printer = config("", "x", "80mm");
    auto answer = save_printer_config(AppHandle(), printer);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "Invalid printer configuration: printer name is required");
    // Validation fails before any folder is created.
    EXPECT_FALSE(std::filesystem::exists(home.config_folder()));

    answer = save_printer_config(AppHandle(), config("P", "x", "80mm"));
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "Invalid printer configuration: width must be a number");
    EXPECT_FALSE(std::filesystem::exists(home.config_folder()));
}

TEST(PrinterConfigStore, AFileInPlaceOfTheAppFolderGivesTheSystemErrorText) {
    test::ConfigHome home;
    NoScheduler no_scheduler;
    // A regular file where the app folder belongs makes folder creation fail, and the bare system
    // text comes back without the read or write prefix.
    test::write_text(home.app_folder(), "in the way");
    auto answer = save_printer_config(AppHandle(), config("P", "x"));
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "File exists (os error 17)");
    EXPECT_EQ(test::read_text(home.app_folder()), "in the way");
}

TEST(PrinterConfigStore, AFolderInPlaceOfTheFileGivesTheSystemErrorTextOnSave) {
    test::ConfigHome home;
    NoScheduler no_scheduler;
    std::filesystem::create_directories(home.app_folder() / "printer_configs.json");
    auto answer = save_printer_config(AppHandle(), config("P", "x"));
    ASSERT_FALSE(answer.has_value());
    // The read fails before anything is written, so the error carries the read prefix.
    EXPECT_EQ(answer.error(), "Failed to read printer_configs.json: Is a directory (os error 21)");
    // The temporary file did not stay behind.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(home.app_folder())) {
        ++entries;
    }
    EXPECT_EQ(entries, 2u);  // the folder in the way and the lock file
}

}  // namespace
}  // namespace korvu

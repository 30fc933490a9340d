/*
 * Tests the converter setup run end to end: a connectivity check, a HEAD check of the download
 * address, then either keeping an installed copy or a pinned SHA-256 download and install, with a
 * PATH copy of wkhtmltopdf as the last resort. initialize_dependencies reports plain progress
 * texts to a callback, while initialize_korvu_app sends the same steps as "setup-progress" events
 * with JSON-quoted payloads and returns a final sentence. The fixture points HOME, XDG_DATA_HOME,
 * PATH and the KORVU_* variables at a temporary folder and a local HTTP server. Each test then
 * changes one input and checks the outcome, the progress, the server's request log and the files
 * left behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/app_handle.hpp"
#include "core/platform/platform_paths.hpp"
#include "core/process/process_runner.hpp"
#include "core/storage/file_lock.hpp"
#include "shell/converter_setup/dependency_setup.hpp"
#include "shell/converter_setup/initialize_command.hpp"
#include "shell/converter_setup/sha256_digest.hpp"
#include "shell/converter_setup/stub_http_server.hpp"
#include "support/file_text.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace korvu::converter_setup {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::StubHttpServer;
using test::StubRoute;

// 1'048'576 = 1024 × 1024, the size an installed copy must reach to be kept: a copy of exactly
// kMiB bytes stays, kMiB - 1 is replaced, and a download is refused below this "minimum 1048576".
constexpr std::size_t kMiB = 1'048'576;

// A shell script of `size` bytes that prints "converter-ok".
std::string runnable_converter(std::size_t size) {
    // The header is 36 bytes and ends in "#", so the padding becomes a shell comment after exit 0
    // and never runs. For size 4096: resize to 4095 adds 4059 'p' bytes, and the newline makes
    // 4096. A size of 36 or less would truncate the script itself.
    std::string script = "#!/bin/sh\necho converter-ok\nexit 0\n#";
    script.resize(size - 1, 'p');
    script.push_back('\n');
    return script;
}

// fs::permissions replaces the mode after writing, so the file ends with exactly `mode` whatever
// the umask is.
void write_file(const fs::path& path, const std::string& content, fs::perms mode) {
    test::write_text(path, content);
    fs::permissions(path, mode);
}

// A home and data folder of its own, a stand-in connectivity endpoint and a
// stand-in download server offering a runnable converter with its pin. PATH
// holds one empty folder, so the machine's own wkhtmltopdf is not found unless
// a test puts a stand-in for it there (install_system_converter).
class DependencySetup : public ::testing::Test {
  protected:
    // The constructor body runs after every member below is initialised, so the PATH folder,
    // server and environment already exist here. It registers /ping for the connectivity check and
    // serves the fixture's converter at the download path.
    DependencySetup() {
        fs::create_directories(system_bin);
        StubRoute ping;
        server.route("/ping", ping);
        serve_converter(converter_body);
    }

    // Registering the same path again swaps the served body; tests rely on this to change the
    // download mid-test and to put the right one back.
    void serve_converter(const std::string& body) {
        StubRoute route;
        route.body = body;
        server.route("/downloads/wkhtmltopdf", route);
    }

    // The Result goes out through the pointer so that the caller also gets the list of texts,
    // which carry no JSON quotes, unlike the event payloads.
    std::vector<std::string> run_texts(Result<SetupOutcome>* outcome) {
        std::vector<std::string> texts;
        *outcome =
            initialize_dependencies([&texts](std::string_view text) { texts.emplace_back(text); });
        return texts;
    }

    std::string download_url() const { return server.url("/downloads/wkhtmltopdf"); }

    // A 4096-byte runnable script with owner_all, so it is executable. It lands in the only folder
    // on PATH, where the setup can find it as the system converter.
    fs::path install_system_converter() const {
        write_file(system_bin / "wkhtmltopdf", runnable_converter(4096), fs::perms::owner_all);
        return system_bin / "wkhtmltopdf";
    }

    // Members are initialised in declaration order and later ones read earlier ones. system_bin
    // needs root; download needs server; pin needs converter_body. Reordering them would read
    // members that are not yet built.
    test::TempDir root{"korvu-setup"};
    fs::path system_bin = root / "system-bin";
    ScopedEnv search_path{"PATH", system_bin.string()};
    StubHttpServer server;
    // kMiB + 4096 bytes, above the install minimum. The pin below is its SHA-256, so by default
    // the download verifies.
    std::string converter_body = runnable_converter(kMiB + 4096);
    ScopedEnv home{"HOME", (root / "home").string()};
    ScopedEnv data_home{"XDG_DATA_HOME", (root / "data").string()};
    ScopedEnv connectivity{"KORVU_CONNECTIVITY_URLS", server.url("/ping")};
    ScopedEnv download{"KORVU_CONVERTER_URL", download_url()};
    ScopedEnv pin{"KORVU_CONVERTER_SHA256", sha256_hex(converter_body)};
    // The folder that holds the install lock ".install.lock", used by the lock test.
    fs::path dependencies = root / "data" / "korvu-zrb" / "dependencies";
    fs::path converter = platform::converter_path(root / "data");
};

// A full run with nothing installed: the connectivity check and a HEAD precede the single GET, and
// the four events arrive in this order.
TEST_F(DependencySetup, DownloadsInstallsAndReportsEachStep) {
    std::vector<std::pair<std::string, std::string>> events;
    const AppHandle app(std::make_shared<AppState>(),
                        [&events](std::string_view name, std::string_view payload) {
                            events.emplace_back(name, payload);
                        });

    const auto answer = initialize_korvu_app(app);

    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, "Dependencies successfully downloaded and installed.");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"setup-progress", "\"Checking internet connection...\""},
        {"setup-progress", "\"Validating resource availability...\""},
        {"setup-progress", "\"Downloading wkhtmltopdf...\""},
        {"setup-progress", "\"Installation complete and validated.\""},
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(server.requests(),
              (std::vector<std::string>{"HEAD /ping", "HEAD /downloads/wkhtmltopdf",
                                        "GET /downloads/wkhtmltopdf"}));

    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits, so 0755 here also
    // shows that no special bits were set on the installed file.
    struct stat info {};
    ASSERT_EQ(::stat(converter.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(test::read_text(converter), converter_body);
    // Running the installed file proves it is executable and intact: stdin is discarded and the
    // output of its echo line is captured.
    const auto ran =
        process::run(converter.string(), {},
                     {process::Stream::Null, process::Stream::Capture, process::Stream::Capture});
    ASSERT_TRUE(ran.has_value()) << ran.error();
    EXPECT_TRUE(ran->success());
    EXPECT_EQ(ran->output, "converter-ok\n");
}

// The kept copy is neither executable nor the pinned body. Only its size decides, and the network
// checks still run before it is accepted, but no GET follows.
TEST_F(DependencySetup, KeepsAnInstalledCopyOfExactlyOneMebibyte) {
    const std::string installed(kMiB, 'i');
    write_file(converter, installed, fs::perms::owner_read | fs::perms::owner_write);

    Result<SetupOutcome> outcome;
    const auto texts = run_texts(&outcome);

    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_FALSE(outcome->downloaded);
    EXPECT_EQ(texts, (std::vector<std::string>{"Checking internet connection...",
                                               "Validating resource availability...",
                                               "Dependencies already installed and validated"}));
    EXPECT_EQ(test::read_text(converter), installed);
    EXPECT_EQ(fs::status(converter).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);  // mode left alone
    EXPECT_EQ(server.requests(),
              (std::vector<std::string>{"HEAD /ping", "HEAD /downloads/wkhtmltopdf"}));

    // A second run through initialize_korvu_app finds the same copy and answers with the "already
    // installed" sentence instead of the download one.
    const AppHandle app;
    const auto answer = initialize_korvu_app(app);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, "Dependencies were already installed and validated.");
}

// One byte below kMiB is not accepted, so the run downloads and overwrites it with the pinned
// body.
TEST_F(DependencySetup, ReplacesAnInstalledCopyOneByteShort) {
    write_file(converter, std::string(kMiB - 1, 'i'), fs::perms::owner_all);

    Result<SetupOutcome> outcome;
    const auto texts = run_texts(&outcome);

    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_TRUE(outcome->downloaded);
    EXPECT_EQ(texts.back(), "Installation complete and validated.");
    EXPECT_EQ(test::read_text(converter), converter_body);
}

// Contrast with the "offline" case further down. There is an own copy of kMiB bytes here, so the
// PATH converter is not used as a fallback, and the failed check becomes the run's error.
TEST_F(DependencySetup, FailsOfflineEvenWithAnInstalledCopy) {
    // A system converter does not change that: the own copy comes first.
    install_system_converter();
    const std::string installed(kMiB, 'i');
    write_file(converter, installed, fs::perms::owner_all);
    // The connectivity URLs are tried in order, and the error quotes only the last one tried, so
    // the third address is the one the prefix must name.
    const std::string third = test::closed_loopback_url("/status/200");
    ScopedEnv offline("KORVU_CONNECTIVITY_URLS", test::closed_loopback_url("/") + " " +
                                                     test::closed_loopback_url("/") + " " + third);
    std::vector<std::string> payloads;
    const AppHandle app(std::make_shared<AppState>(),
                        [&payloads](std::string_view, std::string_view payload) {
                            payloads.emplace_back(payload);
                        });

    const auto answer = initialize_korvu_app(app);

    ASSERT_FALSE(answer.has_value());
    const std::string prefix =
        "Failed to initialize dependencies: No internet connectivity detected. Last error: "
        "Failed to connect to " +
        third + ": ";
    EXPECT_TRUE(answer.error().starts_with(prefix)) << answer.error();
    EXPECT_EQ(payloads, std::vector<std::string>{"\"Checking internet connection...\""});
    EXPECT_EQ(test::read_text(converter), installed);
}

// Removing the pin stops the run after both checks pass: two texts, no converter file, and no GET
// sent at all.
TEST_F(DependencySetup, RefusesToDownloadWithoutAPin) {
    ScopedEnv no_pin("KORVU_CONVERTER_SHA256", std::nullopt);

    Result<SetupOutcome> outcome;
    const auto texts = run_texts(&outcome);

    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(),
              "No checksum configured for the converter download (KORVU_CONVERTER_SHA256)");
    EXPECT_EQ(texts.size(), 2u);
    EXPECT_FALSE(fs::exists(converter));
    for (const auto& request : server.requests()) EXPECT_FALSE(request.starts_with("GET"));
}

// The served body is 10 bytes past kMiB but is not the pinned one. The mismatch is found after
// "Downloading wkhtmltopdf...", and the bad file is not left in place.
TEST_F(DependencySetup, LeavesNoConverterWhenTheDownloadIsNotThePinnedOne) {
    serve_converter(runnable_converter(kMiB + 10));

    Result<SetupOutcome> outcome;
    const auto texts = run_texts(&outcome);

    ASSERT_FALSE(outcome.has_value());
    EXPECT_TRUE(outcome.error().starts_with("Checksum mismatch for " + download_url() +
                                            ": expected " + sha256_hex(converter_body) + ", got "))
        << outcome.error();
    EXPECT_EQ(texts.back(), "Downloading wkhtmltopdf...");
    EXPECT_FALSE(fs::exists(converter));
}

// Here the pin matches the small body, so only the size check fails. The target is left empty and
// not executable, and since 0 < kMiB, the next run with the right body replaces it.
TEST_F(DependencySetup, ATooSmallDownloadLeavesAnEmptyFileTheNextRunReplaces) {
    const std::string small = runnable_converter(kMiB - 1);
    serve_converter(small);
    ScopedEnv small_pin("KORVU_CONVERTER_SHA256", sha256_hex(small));

    Result<SetupOutcome> outcome;
    run_texts(&outcome);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), "Downloaded file from " + download_url() +
                                   " is too small (1048575 bytes, minimum 1048576)");
    ASSERT_TRUE(fs::exists(converter));
    EXPECT_EQ(fs::file_size(converter), 0u);
    EXPECT_EQ(fs::status(converter).permissions() & fs::perms::owner_exec, fs::perms::none);

    serve_converter(converter_body);
    ScopedEnv right_pin("KORVU_CONVERTER_SHA256", sha256_hex(converter_body));
    run_texts(&outcome);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_TRUE(outcome->downloaded);
    EXPECT_EQ(test::read_text(converter), converter_body);
}

// With nothing to download, or a download that fails, a converter on PATH is
// taken as the installed one: prints use it, and the run says so.
TEST_F(DependencySetup, SettlesForTheSystemConverterWhenNothingIsDownloaded) {
    // The PATH copy exists for every case below; each case only breaks the download path in a
    // different way.
    const fs::path system = install_system_converter();
    const std::string small = runnable_converter(kMiB - 1);
    StubRoute cut;
    cut.body = converter_body;
    cut.cut_body = true;
    const std::string checking = "\"Checking internet connection...\"";
    const std::string validating = "\"Validating resource availability...\"";
    const std::string downloading = "\"Downloading wkhtmltopdf...\"";
    // steps lists the quoted payloads expected before the final "Using the system's wkhtmltopdf"
    // message, which names the path on PATH.
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::vector<std::string> steps;  // the progress before the run settles
    };
    const std::vector<Case> cases = {
        {"no pin", [&] { ::unsetenv("KORVU_CONVERTER_SHA256"); }, {checking, validating}},
        {"not the pinned download", [&] { serve_converter(runnable_converter(kMiB + 10)); },
         {checking, validating, downloading}},
        {"too small a download",
         [&] {
             serve_converter(small);
             ::setenv("KORVU_CONVERTER_SHA256", sha256_hex(small).c_str(), 1);
         },
         {checking, validating, downloading}},
        {"download cut short", [&] { server.route("/downloads/wkhtmltopdf", cut); },
         {checking, validating, downloading}},
        {"offline",
         [&] {
             ::setenv("KORVU_CONNECTIVITY_URLS", test::closed_loopback_url("/").c_str(), 1);
             // What an earlier failed download left is no copy of the program's own.
             write_file(converter, "", fs::perms::owner_read | fs::perms::owner_write);
         },
         {checking}},
        {"download server without the converter",
         [&] { ::setenv("KORVU_CONVERTER_URL", server.url("/missing").c_str(), 1); },
         {checking, validating}},
    };
    // The three ScopedEnv set the fixture values afresh at the start of each case, so a case's raw
    // setenv or unsetenv cannot leak into the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv restore_pin("KORVU_CONVERTER_SHA256", sha256_hex(converter_body));
        ScopedEnv restore_connectivity("KORVU_CONNECTIVITY_URLS", server.url("/ping"));
        ScopedEnv restore_download("KORVU_CONVERTER_URL", download_url());
        c.arrange();
        std::vector<std::string> payloads;
        const AppHandle app(std::make_shared<AppState>(),
                            [&payloads](std::string_view, std::string_view payload) {
                                payloads.emplace_back(payload);
                            });

        // Every case must end as success with the "already installed" answer, because the PATH
        // copy counts as installed.
        const auto answer = initialize_korvu_app(app);

        ASSERT_TRUE(answer.has_value()) << answer.error();
        EXPECT_EQ(*answer, "Dependencies were already installed and validated.");
        std::vector<std::string> expected = c.steps;
        expected.push_back("\"Using the system's wkhtmltopdf: " + system.string() + "\"");
        EXPECT_EQ(payloads, expected);
        // Nothing a failed download left stays where prints would take it.
        EXPECT_FALSE(fs::exists(fs::symlink_status(converter)));
        // Put back the fixture's body, since three cases replaced the download route.
        serve_converter(converter_body);
    }

    // An installed copy of the program's own still comes first.
    write_file(converter, std::string(kMiB, 'i'), fs::perms::owner_all);
    Result<SetupOutcome> outcome;
    EXPECT_EQ(run_texts(&outcome).back(), "Dependencies already installed and validated");
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_FALSE(outcome->downloaded);
}

// Each folder on the way to the converter is created separately, and each failure names its own
// folder. Here the parent of the dependencies folder is a file; the message ends with the OS error
// code in parentheses.
TEST_F(DependencySetup, NamesTheFolderItCannotCreate) {
    // The dependencies folder's parent is a file.
    write_file(root / "data" / "korvu-zrb", "", fs::perms::owner_all);
    Result<SetupOutcome> outcome;
    run_texts(&outcome);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_TRUE(outcome.error().starts_with("Failed to create deps dir: ")) << outcome.error();
    EXPECT_TRUE(outcome.error().ends_with("(os error 20)")) << outcome.error();

    // Removing the file lets the dependencies folder be created, so the run moves on to the
    // converter's own folder and fails there.
    fs::remove(root / "data" / "korvu-zrb");
    // The converter's own folder is a file.
    write_file(converter.parent_path(), "", fs::perms::owner_all);
    run_texts(&outcome);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_TRUE(outcome.error().starts_with("Failed to create mac dir: ")) << outcome.error();
}

// Shows that a run waits for the install lock and checks for an installed copy again after taking
// it, rather than relying on what it saw before waiting.
TEST_F(DependencySetup, WaitsForAnotherRunHoldingTheInstallLock) {
    fs::create_directories(dependencies);
    auto held = storage::FileLock::acquire(dependencies / ".install.lock");
    ASSERT_TRUE(held.has_value()) << held.error();

    // The progress callback runs on the async thread, so the mutex guards texts between it and
    // this thread.
    std::mutex mutex;
    std::vector<std::string> texts;
    auto run = std::async(std::launch::async, [&] {
        return initialize_dependencies([&](std::string_view text) {
            std::lock_guard lock(mutex);
            texts.emplace_back(text);
        });
    });
    // After 500 ms the run must still be blocked; a ready future would mean the lock was not
    // honoured.
    ASSERT_EQ(run.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(texts.size(), 2u);  // past the network checks, held at the lock
    }
    // The other run installs a copy meanwhile; this one then keeps it.
    write_file(converter, std::string(kMiB, 'o'), fs::perms::owner_all);
    // Replacing the held lock with an error value ends the lock object, which releases the file
    // lock and lets the waiting run continue.
    held = failure("released");

    const auto outcome = run.get();
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_FALSE(outcome->downloaded);
    EXPECT_EQ(texts.back(), "Dependencies already installed and validated");
}

}  // namespace
}  // namespace korvu::converter_setup

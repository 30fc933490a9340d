/*
 * Tests download_file(url, target, minimum, pin) against a local HTTP server. Each test makes one
 * step fail and checks the error text and what stays on disk. A refused status or failed
 * connection leaves no file. A body cut short or below the minimum leaves an empty file. A
 * checksum mismatch removes the file. KORVU_HTTP_TOTAL_TIMEOUT_MS bounds the whole request, and
 * the error names the phase where it expires.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/converter_setup/file_download.hpp"
#include "shell/converter_setup/sha256_digest.hpp"
#include "shell/converter_setup/stub_http_server.hpp"
#include "support/file_text.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace korvu::converter_setup {
namespace {

namespace fs = std::filesystem;
using test::StubHttpServer;
using test::StubRoute;

// The minimum size passed to download_file. The payload is exactly this size and passes, so the
// limit is inclusive; 4095 bytes fail.
constexpr std::uint64_t kMinimum = 4096;

StubRoute body_route(std::string body, int status = 200, std::string reason = "OK") {
    StubRoute route;
    route.status = status;
    route.reason = std::move(reason);
    route.body = std::move(body);
    return route;
}

class FileDownload : public ::testing::Test {
  protected:
    std::string url() const { return server.url("/file"); }

    test::TempDir folder{"korvu-download"};
    fs::path target = folder / "converter";
    StubHttpServer server;
    std::string payload = std::string(kMinimum, 'x');
    std::string pin = sha256_hex(payload);
};

// With umask 022 a file created with mode 0666 ends up 0644, which the test expects. The old mask
// is restored right after the call, before any ASSERT could end the test early.
TEST_F(FileDownload, WritesAVerifiedBodyWithTheCreationMode) {
    server.route("/file", body_route(payload));
    const mode_t old_mask = ::umask(022);

    const auto downloaded = download_file(url(), target, kMinimum, pin);
    ::umask(old_mask);

    ASSERT_TRUE(downloaded.has_value()) << downloaded.error();
    EXPECT_EQ(test::read_text(target), payload);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(server.requests(), std::vector<std::string>{"GET /file"});
}

// A 206 counts as success like 200, and the hex pin is compared without regard to case.
TEST_F(FileDownload, AcceptsAnyTwoHundredStatusAndAnUpperCasePin) {
    server.route("/file", body_route(payload, 206, "Partial Content"));
    std::string upper = pin;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    const auto downloaded = download_file(url(), target, kMinimum, upper);
    ASSERT_TRUE(downloaded.has_value()) << downloaded.error();
    EXPECT_EQ(test::read_text(target), payload);
}

// For each refused status the target must not exist, so the status is judged before the file is
// created. The 302 route sends no Location, so there is nowhere to follow.
TEST_F(FileDownload, RefusesOtherStatusesBeforeCreatingTheFile) {
    const std::vector<std::tuple<int, std::string, std::string>> cases = {
        {404, "Not Found", "HTTP 404 Not Found when downloading "},
        {500, "Internal Server Error", "HTTP 500 Internal Server Error when downloading "},
        {302, "Found", "HTTP 302 Found when downloading "},  // no Location: nothing to follow
    };
    for (const auto& [status, reason, message] : cases) {
        SCOPED_TRACE(status);
        server.route("/file", body_route(payload, status, reason));
        const auto downloaded = download_file(url(), target, kMinimum, pin);
        ASSERT_FALSE(downloaded.has_value());
        EXPECT_EQ(downloaded.error(), message + url());
        EXPECT_FALSE(fs::exists(target));
    }
}

// The pin matches the short body, so only the size check fails. The file was created, but nothing
// is kept in it.
TEST_F(FileDownload, LeavesAnEmptyFileBehindATooSmallBody) {
    const std::string small(kMinimum - 1, 'x');
    server.route("/file", body_route(small));

    const auto downloaded = download_file(url(), target, kMinimum, sha256_hex(small));
    ASSERT_FALSE(downloaded.has_value());
    EXPECT_EQ(downloaded.error(), "Downloaded file from " + url() +
                                      " is too small (4095 bytes, "
                                      "minimum 4096)");
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

// Changing one byte at index 100 changes the digest. The error quotes both the expected and the
// computed hex, and the written file is removed.
TEST_F(FileDownload, DropsABodyWhoseChecksumDiffers) {
    std::string tampered = payload;
    tampered[100] = 'y';
    server.route("/file", body_route(tampered));

    const auto downloaded = download_file(url(), target, kMinimum, pin);
    ASSERT_FALSE(downloaded.has_value());
    EXPECT_EQ(downloaded.error(), "Checksum mismatch for " + url() + ": expected " + pin +
                                      ", got " + sha256_hex(tampered));
    EXPECT_FALSE(fs::exists(target));
}

// Cutting the body makes reading fail after the file was opened, so an empty file stays, unlike
// the status failures.
TEST_F(FileDownload, ReportsABodyCutShortAsAReadFailure) {
    StubRoute cut = body_route(payload);
    cut.cut_body = true;
    server.route("/file", cut);

    const auto downloaded = download_file(url(), target, kMinimum, pin);
    ASSERT_FALSE(downloaded.has_value());
    EXPECT_TRUE(downloaded.error().starts_with("Failed to read content from " + url() + ": "))
        << downloaded.error();
    ASSERT_TRUE(fs::exists(target));  // created before the body was read
    EXPECT_EQ(fs::file_size(target), 0u);
}

// With a 400 ms total limit, a 1500 ms delay before the headers fails as "Failed to GET" and no
// file is created. The same delay before the body fails as "Failed to read content".
TEST_F(FileDownload, SplitsTheTotalTimeOutByWhereItStrikes) {
    test::ScopedEnv total("KORVU_HTTP_TOTAL_TIMEOUT_MS", "400");
    StubRoute slow_head = body_route(payload);
    slow_head.head_delay = std::chrono::milliseconds(1500);
    server.route("/file", slow_head);
    auto downloaded = download_file(url(), target, kMinimum, pin);
    ASSERT_FALSE(downloaded.has_value());
    EXPECT_TRUE(downloaded.error().starts_with("Failed to GET " + url() + ": "))
        << downloaded.error();
    EXPECT_FALSE(fs::exists(target));

    // A server of its own: the first one is still holding back its answer.
    StubHttpServer second;
    StubRoute slow_body = body_route(payload);
    slow_body.body_delay = std::chrono::milliseconds(1500);
    second.route("/file", slow_body);
    downloaded = download_file(second.url("/file"), target, kMinimum, pin);
    ASSERT_FALSE(downloaded.has_value());
    EXPECT_TRUE(
        downloaded.error().starts_with("Failed to read content from " + second.url("/file") + ": "))
        << downloaded.error();
}

// An unreachable address fails at the GET. A target in a folder that does not exist fails at file
// creation, with the OS message and error code appended.
TEST_F(FileDownload, ReportsAnUnreachableServerAndAnUncreatableFile) {
    const std::string closed = test::closed_loopback_url("/file");
    auto downloaded = download_file(closed, target, kMinimum, pin);
    ASSERT_FALSE(downloaded.has_value());
    EXPECT_TRUE(downloaded.error().starts_with("Failed to GET " + closed + ": "))
        << downloaded.error();

    server.route("/file", body_route(payload));
    const fs::path missing = folder / "no-such-folder" / "converter";
    downloaded = download_file(url(), missing, kMinimum, pin);
    ASSERT_FALSE(downloaded.has_value());
    EXPECT_EQ(downloaded.error(), "Could not create file " + missing.string() +
                                      ": No such file or directory (os error 2)");
}

}  // namespace
}  // namespace korvu::converter_setup

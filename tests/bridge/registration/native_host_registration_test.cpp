/*
 * Tests register_native_messaging_host against a fresh HOME for each test. The call writes two
 * local manifest copies into the configuration folder, then a Chromium manifest into each of four
 * Chromium-family folders and a Firefox manifest into ~/.mozilla. The tests pin the order and the
 * failure rules. A local-folder or local-copy failure stops the run before any browser folder is
 * made, and a browser folder that cannot be created ends the run with that folder's error. A
 * manifest file that cannot be written is only reported on standard error and skipped, and the
 * call fails only when no browser got a manifest.
 */
#include "bridge/registration/native_host_registration.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bridge/registration/host_manifest.hpp"
#include "core/platform/platform_paths.hpp"
#include "support/file_text.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/without_home.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;

// Reads the running test binary's path through the /proc link; the written manifests are checked
// to name this path.
std::string executable_text() {
    return fs::read_symlink("/proc/self/exe").string();
}

// Each test owns its process, so HOME can point at a fresh folder; the
// configuration folder follows it as ~/.config.
class Registration : public ::testing::Test {
  protected:
    test::TempDir home{"korvu-registration"};
    test::ScopedEnv home_env{"HOME", home.path().string()};
    // Cleared so that an XDG_CONFIG_HOME from the outer environment cannot move the writes away
    // from the folders the helpers below name.
    test::ScopedEnv config_env{"XDG_CONFIG_HOME", std::nullopt};
    AppHandle app;

    // The local copies sit under the configuration folder, apart from every browser's folder.
    fs::path local_folder() const { return home / ".config/korvu-zrb/native-messaging"; }
    fs::path chrome() const { return home / ".config/google-chrome/NativeMessagingHosts"; }
    fs::path chromium() const { return home / ".config/chromium/NativeMessagingHosts"; }
    fs::path edge() const { return home / ".config/microsoft-edge/NativeMessagingHosts"; }
    fs::path brave() const {
        return home / ".config/BraveSoftware/Brave-Browser/NativeMessagingHosts";
    }
    fs::path mozilla() const { return home / ".mozilla/native-messaging-hosts"; }
    // The four folders that each get the same Chromium manifest; with mozilla() they make the five
    // browsers of the first test.
    std::vector<fs::path> chromium_family() const {
        return {chrome(), chromium(), edge(), brave()};
    }

    // Expected contents come from the same manifest_text and manifest builders the registration
    // uses, so these tests check where and whether files land, not the JSON layout itself.
    std::string chromium_text() const {
        return manifest_text(chromium_manifest(executable_text()));
    }
    std::string firefox_text() const { return manifest_text(firefox_manifest(executable_text())); }
};

TEST_F(Registration, WritesBothLocalCopiesAndAllFiveBrowsersWhenNoneIsInstalled) {
    auto result = register_native_messaging_host(app);
    ASSERT_TRUE(result) << result.error();

    // Both local copies share one folder, so the Firefox one is told apart by its -firefox suffix.
    EXPECT_EQ(test::read_text(local_folder() / "com.korvu.zrb.json"), chromium_text());
    EXPECT_EQ(test::read_text(local_folder() / "com.korvu.zrb-firefox.json"), firefox_text());
    for (const auto& folder : chromium_family()) {
        EXPECT_EQ(test::read_text(folder / "com.korvu.zrb.json"), chromium_text()) << folder;
    }
    // Firefox's own copy carries the plain host name.
    EXPECT_EQ(test::read_text(mozilla() / "com.korvu.zrb.json"), firefox_text());
    // The suffixed name is used only in the local folder, never in ~/.mozilla.
    EXPECT_FALSE(fs::exists(mozilla() / "com.korvu.zrb-firefox.json"));

    const auto text = test::read_text(chrome() / "com.korvu.zrb.json");
    // The path must appear verbatim and quoted after "path": with one space, and the file must end
    // at the closing brace with no trailing newline.
    EXPECT_NE(text.find("\"path\": \"" + executable_text() + "\""), std::string::npos) << text;
    EXPECT_EQ(text.back(), '}');
}

TEST_F(Registration, ReplacesAnOlderLongerManifestWhole) {
    fs::create_directories(chrome());
    fs::create_directories(local_folder());
    // 4096 bytes is longer than any manifest here, so an exact match below shows the file was
    // truncated rather than overwritten in place with a stale tail left over.
    const std::string stale(4096, 'x');
    std::ofstream(chrome() / "com.korvu.zrb.json") << stale;
    std::ofstream(local_folder() / "com.korvu.zrb-firefox.json") << stale;

    ASSERT_TRUE(register_native_messaging_host(app));
    EXPECT_EQ(test::read_text(chrome() / "com.korvu.zrb.json"), chromium_text());
    EXPECT_EQ(test::read_text(local_folder() / "com.korvu.zrb-firefox.json"), firefox_text());
}

TEST_F(Registration, ABrowserFolderThatIsAFileStopsTheRun) {
    fs::create_directories(home / ".config");
    // With ~/.config/google-chrome a plain file, creating chrome()'s folder fails with ENOTDIR
    // (20); chrome comes first, so the other browsers' missing folders show the run stopped there,
    // after both local copies were written.
    std::ofstream(home / ".config/google-chrome") << "not a folder";

    auto result = register_native_messaging_host(app);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Failed to create native host directory " + chrome().string() +
                                  ": Not a directory (os error 20)");
    EXPECT_TRUE(fs::exists(local_folder() / "com.korvu.zrb.json"));
    EXPECT_TRUE(fs::exists(local_folder() / "com.korvu.zrb-firefox.json"));
    for (const auto& folder : {chromium(), edge(), brave(), mozilla()}) {
        EXPECT_FALSE(fs::exists(folder)) << folder;
    }
}

TEST_F(Registration, ABrowserFolderTakenByAFileIsFileExists) {
    fs::create_directories(chrome().parent_path());
    // Here the NativeMessagingHosts path itself is the file, which gives EEXIST (17) instead; the
    // message keeps the OS error text and number.
    std::ofstream(chrome()) << "not a folder";

    auto result = register_native_messaging_host(app);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Failed to create native host directory " + chrome().string() +
                                  ": File exists (os error 17)");
}

TEST_F(Registration, FirefoxFolderFailureHasItsOwnMessageAndKeepsTheOthers) {
    // The Chromium family is written before Firefox, so those files stay when the Firefox folder
    // fails, and the error names Firefox.
    std::ofstream(home / ".mozilla") << "not a folder";

    auto result = register_native_messaging_host(app);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Failed to create Firefox native host directory " +
                                  mozilla().string() + ": Not a directory (os error 20)");
    for (const auto& folder : chromium_family()) {
        EXPECT_EQ(test::read_text(folder / "com.korvu.zrb.json"), chromium_text()) << folder;
    }
}

TEST_F(Registration, AManifestPathThatIsAFolderIsReportedAndSkipped) {
    // A folder at the manifest's own path makes the write fail with EISDIR (21); that is printed
    // as one stderr line, the remaining browsers are still written, and the call succeeds.
    fs::create_directories(chrome() / "com.korvu.zrb.json");

    testing::internal::CaptureStderr();
    auto result = register_native_messaging_host(app);
    const auto errors = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(errors, "Failed to write native messaging manifest " +
                          (chrome() / "com.korvu.zrb.json").string() +
                          ": Is a directory (os error 21)\n");
    for (const auto& folder : {chromium(), edge(), brave()}) {
        EXPECT_EQ(test::read_text(folder / "com.korvu.zrb.json"), chromium_text()) << folder;
    }
    EXPECT_EQ(test::read_text(mozilla() / "com.korvu.zrb.json"), firefox_text());
}

TEST_F(Registration, FailsWhenNoBrowserManifestCanBeWritten) {
    for (const auto& folder : chromium_family())
        fs::create_directories(folder / "com.korvu.zrb.json");
    fs::create_directories(mozilla() / "com.korvu.zrb.json");

    testing::internal::CaptureStderr();
    auto result = register_native_messaging_host(app);
    const auto errors = testing::internal::GetCapturedStderr();

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Failed to register native messaging host for any supported browser");
    // One stderr line per failed write, in browser order: the four Chromium-family folders, then
    // Firefox with its own wording.
    std::string expected;
    for (const auto& folder : chromium_family()) {
        expected += "Failed to write native messaging manifest " +
                    (folder / "com.korvu.zrb.json").string() + ": Is a directory (os error 21)\n";
    }
    expected += "Failed to write Firefox native messaging manifest " +
                (mozilla() / "com.korvu.zrb.json").string() + ": Is a directory (os error 21)\n";
    EXPECT_EQ(errors, expected);
    // The local copy is written before any browser, so it remains even when the whole call fails.
    EXPECT_TRUE(fs::exists(local_folder() / "com.korvu.zrb.json"));
}

TEST_F(Registration, LocalFolderFailureTouchesNoBrowser) {
    fs::create_directories(home / ".config");
    // Blocks the local folder; this message names no path, and no browser folder is created
    // afterwards.
    std::ofstream(home / ".config/korvu-zrb") << "not a folder";

    auto result = register_native_messaging_host(app);
    ASSERT_FALSE(result);
    EXPECT_EQ(
        result.error(),
        "Failed to create native messaging manifest directory: Not a directory (os error 20)");
    EXPECT_FALSE(fs::exists(chrome()));
    EXPECT_FALSE(fs::exists(mozilla()));
}

TEST_F(Registration, LocalFirefoxCopyFailureKeepsTheChromiumCopy) {
    // The Chromium local copy is written first and remains; the Firefox local copy's failure ends
    // the run before any browser.
    fs::create_directories(local_folder() / "com.korvu.zrb-firefox.json");

    auto result = register_native_messaging_host(app);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Failed to write manifest file: Is a directory (os error 21)");
    EXPECT_EQ(test::read_text(local_folder() / "com.korvu.zrb.json"), chromium_text());
    EXPECT_FALSE(fs::exists(chrome()));
}

// On Linux the Chromium family reads its NativeMessagingHosts folder below
// $XDG_CONFIG_HOME when it is set; Firefox keeps ~/.mozilla.
TEST_F(Registration, LocalCopiesAndChromiumFamilyFollowTheConfigurationFolder) {
    test::TempDir config{"korvu-registration-config"};
    // Declared inside the test, so it overrides the fixture's cleared value for this test only.
    test::ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().string()};

    ASSERT_TRUE(register_native_messaging_host(app));
    EXPECT_EQ(test::read_text(config / "korvu-zrb/native-messaging/com.korvu.zrb.json"),
              chromium_text());
    for (const char* folder :
         {"google-chrome", "chromium", "microsoft-edge", "BraveSoftware/Brave-Browser"}) {
        EXPECT_EQ(test::read_text(config / folder / "NativeMessagingHosts/com.korvu.zrb.json"),
                  chromium_text())
            << folder;
    }
    // No ~/.config at all shows that neither the local copies nor the Chromium family fall back to
    // HOME while XDG_CONFIG_HOME is set.
    EXPECT_FALSE(fs::exists(home / ".config"));
    EXPECT_EQ(test::read_text(mozilla() / "com.korvu.zrb.json"), firefox_text());
}

TEST(WriteManifestFile, CreatesMissingParentsAndWritesThePrettyText) {
    test::TempDir root{"korvu-manifest"};
    // None of a, b or c exists yet; write_manifest_file has to create all three.
    const auto file = root / "a/b/c/host.json";
    const auto manifest = firefox_manifest("/x");
    ASSERT_TRUE(write_manifest_file(file, manifest));
    EXPECT_EQ(test::read_text(file), manifest_text(manifest));
}

// Only the stores end the process without a configuration folder; the
// registration answers it as a failure and writes nothing.
TEST(RegistrationWithoutHome, FailsWithTheConfigDirectoryMessage) {
    if (::geteuid() != 0) GTEST_SKIP() << "taking an unknown user id needs root";
    const std::string answer = test::run_without_home([] {
        auto result = register_native_messaging_host(AppHandle());
        // Reduced to a string inside the lambda, either the word success or the error text, so an
        // unexpected success shows up in the comparison below.
        return result ? std::string("success") : result.error();
    });
    EXPECT_EQ(answer,
              "Failed to get config directory: " + std::string(platform::kNoHomeFolderText));
}

}  // namespace
}  // namespace korvu

/*
 * Exercises detect_browser_extension against browser profile trees built under a temporary HOME,
 * and checks extension_status_to_json. The Detection fixture redirects HOME and gives
 * XDG_CONFIG_HOME no value before each test. It builds Chromium-family profiles as
 * root/profile/Extensions/id/version folders and Firefox profiles as
 * root/profile/extensions/id.xpi files, and captures what detection prints. The tests pin which
 * browser key maps to which root and identifier, and what counts as installed. They also cover how
 * links, plain files and unreadable folders are treated, and the exact diagnostic lines.
 */
#include "bridge/extension_detection/extension_detection.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bridge/registration/extension_ids.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;

// The identifiers detection expects per browser. The cases below show Brave expecting the Chrome
// one.
const std::string kChromeId(CHROME_EXTENSION_ID);
const std::string kEdgeId(EDGE_EXTENSION_ID);
const std::string kFirefoxId(FIREFOX_EXTENSION_ID);

// Each test owns its process and points HOME at a fresh folder holding the
// browser profiles it builds.
class Detection : public ::testing::Test {
  protected:
    test::TempDir home{"korvu-detection"};
    test::ScopedEnv home_env{"HOME", home.path().string()};
    // With no value for XDG_CONFIG_HOME, detection looks in the ~/.config roots below.
    // ChromiumFamilyProfilesFollowXdgConfigHome sets it to show the other case.
    test::ScopedEnv config_env{"XDG_CONFIG_HOME", std::nullopt};

    // The roots detection searches when XDG_CONFIG_HOME has no value. Brave's lies two levels
    // below ~/.config, and Firefox's lies outside it.
    fs::path chrome_root() const { return home / ".config/google-chrome"; }
    fs::path edge_root() const { return home / ".config/microsoft-edge"; }
    fs::path brave_root() const { return home / ".config/BraveSoftware/Brave-Browser"; }
    fs::path firefox_root() const { return home / ".mozilla/firefox"; }

    // A Chromium-family profile holding the extension in a version folder.
    fs::path install_chromium(const fs::path& root, const std::string& profile,
                              const std::string& id) const {
        // Returns the id folder, not the version folder, because detected_path reports the id
        // folder. The version folder inside it, here 1.2.0_0, is what makes the profile count as
        // installed.
        const auto folder = root / profile / "Extensions" / id;
        fs::create_directories(folder / "1.2.0_0");
        return folder;
    }

    // Creates any missing parents and writes one byte, so the file exists and is not empty.
    static void touch(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    }

    // Runs a detection and keeps what it wrote on standard output.
    ExtensionStatus detect(std::optional<std::string> key) {
        // Each detect call overwrites output, so an assertion on it sees only the latest run.
        testing::internal::CaptureStdout();
        auto status = detect_browser_extension(std::move(key));
        output = testing::internal::GetCapturedStdout();
        return status;
    }

    std::string output;
};

TEST_F(Detection, NoKeySearchesChromeAndFindsTheExtensionFolder) {
    touch(chrome_root() / "Local State");
    const auto folder = install_chromium(chrome_root(), "Default", kChromeId);

    // With no key, only chrome is checked. The status carries the Chrome id, an empty install_url,
    // the id folder, and install_supported set to true.
    const auto status = detect(std::nullopt);
    EXPECT_EQ(status, (ExtensionStatus{true, "chrome", kChromeId, "", folder.string(), true,
                                       "Korvu chrome extension is installed and ready."}));
    // The path is printed inside double quotes; QuotedPathEscapesQuotesAndBackslashes shows how
    // quotes and backslashes inside it are escaped.
    EXPECT_EQ(output, "🔍 Checking for browser extension in: chrome\n✅ Extension detected at: \"" +
                          folder.string() + "\"\n");
}

TEST_F(Detection, EachBrowserSearchesItsOwnRootForItsIdentifier) {
    struct Case {
        std::string key;
        fs::path root;
        std::string id;
    };
    // Brave's case expects kChromeId, but looked up in Brave's own root.
    const Case cases[] = {
        {"chrome", chrome_root(), kChromeId},
        {"edge", edge_root(), kEdgeId},
        {"brave", brave_root(), kChromeId},
    };
    for (const auto& c : cases) {
        // The profile is named "Profile 1" rather than Default, so a non-default profile name must
        // be searched as well.
        const auto folder = install_chromium(c.root, "Profile 1", c.id);
        const auto status = detect(c.key);
        EXPECT_TRUE(status.installed) << c.key;
        EXPECT_EQ(status.extension_id, c.id);
        EXPECT_EQ(status.detected_path, folder.string());
        EXPECT_EQ(status.message, "Korvu " + c.key + " extension is installed and ready.");
        // Removing each root matters for the last check: a leftover Edge folder holding kEdgeId
        // would make detect("edge") succeed there.
        fs::remove_all(c.root);
    }
    // Edge's profiles holding the Chromium-store build do not count for Edge.
    install_chromium(edge_root(), "Default", kChromeId);
    // Under Edge's root only kEdgeId counts, so the Chrome id found there is not reported as
    // installed.
    EXPECT_FALSE(detect("edge").installed);
}

// Chromium-family browsers keep their profiles in $XDG_CONFIG_HOME when it is
// set; Firefox keeps ~/.mozilla whatever it says.
TEST_F(Detection, ChromiumFamilyProfilesFollowXdgConfigHome) {
    test::TempDir config{"korvu-detection-config"};
    test::ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().string()};
    install_chromium(chrome_root(), "Default", kChromeId);  // ~/.config is not looked at
    const auto chrome = install_chromium(config / "google-chrome", "Profile 1", kChromeId);
    const auto edge = install_chromium(config / "microsoft-edge", "Default", kEdgeId);
    const auto brave =
        install_chromium(config / "BraveSoftware/Brave-Browser", "Default", kChromeId);
    const auto firefox = firefox_root() / "p.default/extensions" / (kFirefoxId + ".xpi");
    touch(firefox);

    EXPECT_EQ(detect("chrome").detected_path, chrome.string());
    EXPECT_EQ(detect("edge").detected_path, edge.string());
    EXPECT_EQ(detect("brave").detected_path, brave.string());
    EXPECT_EQ(detect("firefox").detected_path, firefox.string());

    // Removing only the XDG copy shows that ~/.config is ignored: chrome is then not installed,
    // although ~/.config/google-chrome still holds the extension.
    fs::remove_all(config / "google-chrome");
    EXPECT_FALSE(detect("chrome").installed);
}

TEST_F(Detection, AChromiumProfileNeedsAVersionFolder) {
    // Empty, or only files: not installed.
    fs::create_directories(chrome_root() / "Default/Extensions" / kChromeId);
    touch(chrome_root() / "Profile 1/Extensions" / kChromeId / "manifest.json");
    // The extension's name as a plain file: not installed either.
    touch(chrome_root() / "Profile 2/Extensions" / kChromeId);

    // None of the three profiles counts: one has an empty folder, one has only a file, and one has
    // a plain file in place of the folder.
    const auto status = detect("chrome");
    EXPECT_FALSE(status.installed);
    EXPECT_EQ(status.detected_path, std::nullopt);
    // Failing profiles print nothing of their own, only the check line and one not-detected line.
    EXPECT_EQ(
        output,
        "🔍 Checking for browser extension in: chrome\n❌ Extension not detected for chrome.\n");

    // A version folder beside manifest.json in Profile 1 is enough. detected_path is still the id
    // folder, not 3.0_0.
    fs::create_directories(chrome_root() / "Profile 1/Extensions" / kChromeId / "3.0_0");
    EXPECT_EQ(detect("chrome").detected_path,
              (chrome_root() / "Profile 1/Extensions" / kChromeId).string());
}

TEST_F(Detection, FirefoxLooksForThePackageInLowerCaseExtensions) {
    // Extensions with a capital E is not searched, and profiles.ini is a file at the root. Neither
    // makes Firefox count as installed.
    touch(firefox_root() / "abcd.default/Extensions" / (kFirefoxId + ".xpi"));
    touch(firefox_root() / "profiles.ini");
    EXPECT_FALSE(detect("firefox").installed);

    // The profile's name is not fixed; only extensions/id.xpi inside it matters. For Firefox,
    // detected_path is the package file itself.
    const auto package = firefox_root() / "wxyz.default-release/extensions" / (kFirefoxId + ".xpi");
    touch(package);
    const auto status = detect("firefox");
    EXPECT_TRUE(status.installed);
    EXPECT_EQ(status.extension_id, kFirefoxId);
    EXPECT_EQ(status.detected_path, package.string());
    EXPECT_EQ(status.message, "Korvu firefox extension is installed and ready.");
}

TEST_F(Detection, ProfileLinkedToAFolderIsFollowed) {
    const auto elsewhere = home / "elsewhere";
    install_chromium(elsewhere, "real", kChromeId);
    fs::create_directories(chrome_root());
    // Linked is a directory link to a profile outside the root. The reported path keeps the link's
    // name, not the target's.
    fs::create_directory_symlink(elsewhere / "real", chrome_root() / "Linked");

    const auto status = detect("chrome");
    EXPECT_TRUE(status.installed);
    EXPECT_EQ(status.detected_path, (chrome_root() / "Linked/Extensions" / kChromeId).string());
}

TEST_F(Detection, UnknownKeysSearchNothing) {
    install_chromium(chrome_root(), "Default", kChromeId);
    // Keys match case-sensitively, so "Chrome", an unknown browser and the empty key all fail,
    // even though the Chrome extension is installed.
    for (const std::string key : {"Chrome", "safari", ""}) {
        const auto status = detect(key);
        // Unknown keys still report kChromeId and echo the key in browser_name and the message.
        // The not-found message has no Korvu prefix, unlike the found one.
        EXPECT_EQ(status,
                  (ExtensionStatus{false, key, kChromeId, "", std::nullopt, true,
                                   key + " extension not detected. Please install it to enable "
                                         "full printing functionality."}))
            << key;
        EXPECT_EQ(output, "🔍 Checking for browser extension in: " + key +
                              "\n❌ Extension not detected for " + key + ".\n");
    }
}

TEST_F(Detection, WhatCannotBeListedCountsAsNotFound) {
    // A profile root that is a plain file, and a broken link beside a profile.
    fs::create_directories(firefox_root().parent_path());
    // Firefox's root is a plain file here. Detection reports not installed rather than failing.
    touch(firefox_root());
    EXPECT_FALSE(detect("firefox").installed);

    fs::create_directories(chrome_root());
    // A link to a missing folder lies beside Default. Detection passes over it and still finds
    // Default.
    fs::create_directory_symlink(home / "gone", chrome_root() / "Broken");
    const auto folder = install_chromium(chrome_root(), "Default", kChromeId);
    EXPECT_TRUE(detect("chrome").installed);

    // An unreadable root (a privileged user still reads it).
    fs::permissions(chrome_root(), fs::perms::none);
    std::error_code error;
    const bool can_still_list = fs::exists(folder, error);
    EXPECT_EQ(detect("chrome").installed, can_still_list);
    // Restoring the permissions lets the temporary folder be removed afterwards.
    fs::permissions(chrome_root(), fs::perms::owner_all);
}

TEST_F(Detection, QuotedPathEscapesQuotesAndBackslashes) {
    // HOME contains a double quote and a backslash. detected_path keeps them raw, while the
    // printed line writes the quote as \" and the backslash as \\.
    const auto odd_home = home / "a\"b\\c";
    test::ScopedEnv odd{"HOME", odd_home.string()};
    const auto folder = install_chromium(odd_home / ".config/google-chrome", "Default", kChromeId);

    const auto status = detect(std::nullopt);
    EXPECT_EQ(status.detected_path, folder.string());
    EXPECT_EQ(output, "🔍 Checking for browser extension in: chrome\n✅ Extension detected at: \"" +
                          home.path().string() + "/a\\\"b\\\\c/.config/google-chrome/Default/" +
                          "Extensions/" + kChromeId + "\"\n");
}

// Keys come out in the order of the struct's fields, not sorted, and an empty detected_path
// becomes JSON null.
TEST(ExtensionStatusJson, KeysInDeclarationOrderAndNullPath) {
    const ExtensionStatus missing{false,
                                  "chrome",
                                  kChromeId,
                                  "",
                                  std::nullopt,
                                  true,
                                  "chrome extension not detected. Please install it to enable "
                                  "full printing functionality."};
    EXPECT_EQ(extension_status_to_json(missing),
              "{\"installed\":false,\"browser_name\":\"chrome\",\"extension_id\":\"" + kChromeId +
                  "\",\"install_url\":\"\",\"detected_path\":null,\"install_supported\":true,"
                  "\"message\":\"chrome extension not detected. Please install it to enable full "
                  "printing functionality.\"}");

    const ExtensionStatus found{true, "firefox", kFirefoxId, "", "/home/zoë/x/y.xpi", true, "m"};
    EXPECT_EQ(extension_status_to_json(found),
              "{\"installed\":true,\"browser_name\":\"firefox\",\"extension_id\":\"" + kFirefoxId +
                  "\",\"install_url\":\"\",\"detected_path\":\"/home/zoë/x/y.xpi\","
                  "\"install_supported\":true,\"message\":\"m\"}");
}

}  // namespace
}  // namespace korvu

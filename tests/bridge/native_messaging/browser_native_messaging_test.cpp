// A real browser as the peer: headless Chromium loads an unpacked extension
// with a fixed key, which asks the built executable, registered as its
// native-messaging host, for a ping and the printer list, and posts both
// replies to a loopback server run by the test.
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/cups_testbed.hpp"
#include "support/file_text.hpp"
#include "support/headless_chromium.hpp"
#include "support/loopback_page_server.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The extension's public key (DER SubjectPublicKeyInfo, base64): it fixes the
// extension's id. Only the public half exists; an unpacked extension needs no more.
constexpr const char* kExtensionKey =
    "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAl/"
    "alYzxdqeDGVHiQqDKn4ucd+jxp6ale6JhvEtQDdwkU0JLp1EmOT8l9MAUsA/"
    "c+uT6mm1iB332yXYu3TpKQ7VFJO5xFSB9Td3pzOD2oHxqGBBu0rf4tTBDsH42AGp423HNqec9/"
    "t1gXebv2T7j48d0FZhZoLjfnlMKok4cFOHHwpZiGiWEXOi8vDa0jgl6bs8nwcEbgqczz7ppG2TiR65a0eSKUHP0LfoJgIp"
    "JHjEc4f+wgiyO0ddP2hooSAgrMeomLQW6DfqdwfJ+CeHJgreFoelbDIByWu3ig8zoUhMiO+yaIFm7a0lB1rs/"
    "7g62sn+oT3Dv7IwQPtA4L3u8SrwIDAQAB";

// An extension id: the first 32 hex digits of the key's SHA-256, each digit
// 0-f written as a letter a-p.
std::string extension_id(const std::string& base64_key) {
    std::vector<unsigned char> der(base64_key.size());
    const int decoded =
        EVP_DecodeBlock(der.data(), reinterpret_cast<const unsigned char*>(base64_key.data()),
                        static_cast<int>(base64_key.size()));
    if (decoded < 0) return {};
    // EVP_DecodeBlock counts the padding bytes as data.
    size_t size = static_cast<size_t>(decoded);
    for (auto it = base64_key.rbegin(); it != base64_key.rend() && *it == '='; ++it) --size;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    EVP_Digest(der.data(), size, digest, &digest_size, EVP_sha256(), nullptr);
    std::string id;
    for (unsigned int i = 0; i < 16; ++i) {
        id.push_back(static_cast<char>('a' + (digest[i] >> 4)));
        id.push_back(static_cast<char>('a' + (digest[i] & 0x0F)));
    }
    return id;
}

TEST(BrowserNativeMessagingTest, ExtensionTalksToTheHost) {
    ASSERT_TRUE(fs::exists("/usr/bin/chromium")) << "Debian's chromium is not installed";
    test::CupsTestbed cups({"A", "B"});
    test::TempDir root("browser-nm");
    const fs::path home = root / "home";
    // The profile lies where Chromium looks for the user's host manifests.
    const fs::path profile = home / ".config" / "chromium";
    const fs::path extension = root / "extension";
    test::LoopbackPageServer collector("");

    const std::string id = extension_id(kExtensionKey);
    ASSERT_EQ(id.size(), 32u);

    test::write_text(profile / "NativeMessagingHosts" / "com.korvu.zrb.json",
                     nlohmann::json{{"name", "com.korvu.zrb"},
                                    {"description", "Korvu print bridge"},
                                    {"path", KORVU_EXECUTABLE},
                                    {"type", "stdio"},
                                    {"allowed_origins", {"chrome-extension://" + id + "/"}}}
                         .dump());
    test::write_text(extension / "manifest.json",
                     nlohmann::json{{"manifest_version", 3},
                                    {"name", "Korvu bridge test"},
                                    {"version", "1"},
                                    {"key", kExtensionKey},
                                    {"permissions", {"nativeMessaging"}},
                                    {"host_permissions", {"http://127.0.0.1/*"}},
                                    {"background", {{"service_worker", "background.js"}}}}
                         .dump());
    // Each reply goes back as the text JSON.stringify makes of it, which keeps
    // the keys in the order the host wrote them.
    test::write_text(extension / "background.js",
                     R"js(
const requests = {
  ping: {id: 'p1', command: 'KORVU_PING'},
  printers: {id: 'g1', command: 'GET_PRINTERS'},
};
(async () => {
  const results = {extensionId: chrome.runtime.id};
  for (const [name, request] of Object.entries(requests)) {
    try {
      results[name] = JSON.stringify(await chrome.runtime.sendNativeMessage('com.korvu.zrb', request));
    } catch (error) {
      results[name + 'Error'] = String(error);
    }
  }
  await fetch('http://127.0.0.1:)js" +
                         std::to_string(collector.port()) +
                         R"js(/result', {method: 'POST', body: JSON.stringify(results)});
})();
)js");

    test::ChildOptions browser;
    browser.program = test::kChromium;
    browser.own_process_group = true;
    browser.environment = test::home_environment(home.string());
    browser.arguments = test::headless_chromium_arguments(
        profile, {"--load-extension=" + extension.string(), "about:blank"});
    test::ChildProcess chromium(browser);

    const auto posted = collector.wait_for_result(45s);
    chromium.kill();
    ASSERT_TRUE(posted) << "no result from the extension; browser said:\n"
                        << chromium.error_output();

    const auto results = nlohmann::json::parse(*posted);
    EXPECT_EQ(results.value("extensionId", ""), id);
    EXPECT_EQ(
        results.value("ping", ""),
        R"({"apiVersion":1,"id":"p1","success":true,"transport":"nativeMessaging","type":"KORVU_READY"})")
        << *posted;
    const std::string options =
        R"({"copies":"1","height":"297","margin_bottom":"0","margin_left":"0","margin_right":"0","margin_top":"0","orientation":"Portrait","width":"80","zoom":"1"})";
    EXPECT_EQ(
        results.value("printers", ""),
        R"({"apiVersion":1,"id":"g1","printers":[{"description":"cups-pdf:/A","displayName":"A","is_default":true,"name":"A","options":)" +
            options +
            R"(,"status":""},{"description":"cups-pdf:/B","displayName":"B","is_default":false,"name":"B","options":)" +
            options + R"(,"status":""}],"success":true,"type":"AVAILABLE_PRINTERS"})")
        << *posted;
}

}  // namespace
}  // namespace korvu

// A real browser as the peer: headless Chromium loads an unpacked extension
// with a fixed key, which asks the built executable, registered as its
// native-messaging host, for a ping and the printer list, and posts both
// replies to a loopback collector run by the test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/cups_testbed.hpp"
#include "support/headless_chromium.hpp"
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

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A loopback HTTP listener on a port of its own that takes one POST body.
class ResultCollector {
  public:
    ResultCollector() {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(socket_, 8) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            throw std::runtime_error("cannot listen on loopback");
        }
        port_ = ntohs(address.sin_port);
    }
    ~ResultCollector() { ::close(socket_); }

    int port() const { return port_; }

    // The body of the first POST that arrives before the deadline.
    std::optional<std::string> take_post(std::chrono::steady_clock::time_point deadline) {
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd waiting{socket_, POLLIN, 0};
            if (::poll(&waiting, 1, 200) <= 0) continue;
            const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            auto body = read_post(connection, deadline);
            ::close(connection);
            if (body) return body;
        }
        return std::nullopt;
    }

  private:
    static std::optional<std::string> read_post(int connection,
                                                std::chrono::steady_clock::time_point deadline) {
        std::string data;
        size_t header_end = std::string::npos;
        size_t body_size = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (header_end == std::string::npos) {
                header_end = data.find("\r\n\r\n");
                if (header_end != std::string::npos) {
                    std::string head = data.substr(0, header_end);
                    for (auto& c : head) c = static_cast<char>(std::tolower(c));
                    if (!head.starts_with("post ")) return std::nullopt;
                    const auto length = head.find("content-length:");
                    if (length == std::string::npos) return std::nullopt;
                    body_size = std::stoul(head.substr(length + 15));
                    header_end += 4;
                }
            }
            if (header_end != std::string::npos && data.size() >= header_end + body_size) {
                const std::string answer =
                    "HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: *\r\n"
                    "Connection: close\r\n\r\n";
                (void)!::write(connection, answer.data(), answer.size());
                return data.substr(header_end, body_size);
            }
            pollfd waiting{connection, POLLIN, 0};
            if (::poll(&waiting, 1, 200) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(connection, buffer, sizeof buffer);
            if (got <= 0) return std::nullopt;
            data.append(buffer, static_cast<size_t>(got));
        }
        return std::nullopt;
    }

    int socket_ = -1;
    int port_ = 0;
};

TEST(BrowserNativeMessagingTest, ExtensionTalksToTheHost) {
    ASSERT_TRUE(fs::exists("/usr/bin/chromium")) << "Debian's chromium is not installed";
    test::CupsTestbed cups({"A", "B"});
    test::TempDir root("browser-nm");
    const fs::path home = root / "home";
    // The profile lies where Chromium looks for the user's host manifests.
    const fs::path profile = home / ".config" / "chromium";
    const fs::path extension = root / "extension";
    ResultCollector collector;

    const std::string id = extension_id(kExtensionKey);
    ASSERT_EQ(id.size(), 32u);

    write_file(profile / "NativeMessagingHosts" / "com.korvu.zrb.json",
               nlohmann::json{{"name", "com.korvu.zrb"},
                              {"description", "Korvu print bridge"},
                              {"path", KORVU_EXECUTABLE},
                              {"type", "stdio"},
                              {"allowed_origins", {"chrome-extension://" + id + "/"}}}
                   .dump());
    write_file(extension / "manifest.json",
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
    write_file(extension / "background.js",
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

    const auto posted = collector.take_post(std::chrono::steady_clock::now() + 45s);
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

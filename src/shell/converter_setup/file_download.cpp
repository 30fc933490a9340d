/*
 * Fetches one URL with a single GET through HttpClient, then checks the status, the body length
 * and the SHA-256 pin, in that order, before anything is written. The target file is opened and
 * truncated right after the status check, so every later failure finds it already there. The body
 * stays in memory the whole time. write_all puts it into the descriptor, and a stat of the path
 * then confirms that the size on disk equals the body length.
 */
#include "shell/converter_setup/file_download.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/common/file_descriptor.hpp"
#include "core/common/os_error.hpp"
#include "shell/converter_setup/http_client.hpp"
#include "shell/converter_setup/http_status_text.hpp"
#include "shell/converter_setup/sha256_digest.hpp"

namespace korvu::converter_setup {
namespace {}  // namespace

Status download_file(const std::string& url, const std::filesystem::path& path,
                     std::uint64_t minimum_size, std::string_view sha256_pin) {
    auto client = HttpClient::create();
    if (!client) return failure("Failed to create HTTP client: " + client.error());

    auto answer = client->get(url);
    if (!answer) return failure("Failed to GET " + url + ": " + answer.error());
    // Only 2xx passes. The client has already followed redirects, so any 3xx seen here is one it
    // did not follow, and it is reported with its reason phrase.
    if (answer->status < 200 || answer->status > 299) {
        return failure("HTTP " + http_status_text(answer->status) + " when downloading " + url);
    }

    const std::string path_text = path.string();
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.is_open()) {
        return failure("Could not create file " + path_text + ": " + last_os_error_text());
    }
    // A body cut short by a lost connection or a time-out still carries a 2xx status, so only
    // body_error tells it apart from a complete download.
    if (answer->body_error) {
        return failure("Failed to read content from " + url + ": " + *answer->body_error);
    }

    const std::string& body = answer->body;
    if (body.size() < minimum_size) {
        return failure("Downloaded file from " + url + " is too small (" +
                       std::to_string(body.size()) + " bytes, minimum " +
                       std::to_string(minimum_size) + ")");
    }
    // Nothing unverified reaches the disk: a body with another digest is
    // dropped and the empty file made for it goes away.
    if (!sha256_matches(body, sha256_pin)) {
        ::unlink(path.c_str());
        return failure("Checksum mismatch for " + url + ": expected " + std::string(sha256_pin) +
                       ", got " + sha256_hex(body));
    }

    if (auto written = write_all(file.get(), body); !written) {
        return failure("Failed to write to file " + path_text + ": " + written.error());
    }
    struct stat info {};
    // The stat goes by path rather than by the open descriptor, and its size is compared with the
    // number of bytes the body holds.
    if (::stat(path.c_str(), &info) != 0) {
        return failure("Failed to verify written file " + path_text + ": " + last_os_error_text());
    }
    if (static_cast<std::uint64_t>(info.st_size) != body.size()) {
        return failure("File size mismatch for " + path_text + ": expected " +
                       std::to_string(body.size()) + ", got " + std::to_string(info.st_size));
    }
    return {};
}

}  // namespace korvu::converter_setup

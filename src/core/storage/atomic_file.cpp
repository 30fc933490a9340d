#include "core/storage/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "core/common/file_descriptor.hpp"
#include "core/common/os_error.hpp"
#include "core/common/system_random.hpp"

namespace korvu::storage {
namespace {

// ".<name>.<16 hex digits>.tmp" beside the target: hidden, and unique enough
// that concurrent writers of the same file practically never pick the same one
// (and O_EXCL retries when they do).
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryRandomDigits = 16;

std::string temporary_prefix(const std::filesystem::path& target) {
    std::string prefix(".");
    prefix.append(target.filename().string()).append(".");
    return prefix;
}

bool is_temporary_name(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + kTemporaryRandomDigits + kTemporarySuffix.size() ||
        !name.starts_with(prefix) || !name.ends_with(kTemporarySuffix)) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                       name.end() - static_cast<std::ptrdiff_t>(kTemporarySuffix.size()),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::filesystem::path temporary_name(const std::filesystem::path& target) {
    unsigned long long random = 0;
    if (!fill_system_random(&random, sizeof random)) {
        random = static_cast<unsigned long long>(
                     std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 (static_cast<unsigned long long>(::getpid()) << 32);
    }
    char digits[kTemporaryRandomDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", random);
    return target.parent_path() /
           (temporary_prefix(target) + digits + std::string(kTemporarySuffix));
}

// Makes the rename itself durable. Best effort: some file systems refuse
// fsync on a folder, and the content is already safe either way.
void sync_folder(const std::filesystem::path& folder) {
    FileDescriptor fd(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.is_open()) (void)::fsync(fd.get());
}

}  // namespace

Status replace_file_atomically(const std::filesystem::path& target, std::string_view content) {
    if (content.size() > kMaxWholeFileSize) return failure(os_error_text(EFBIG));

    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = temporary_name(target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnlyMode);
        if (fd < 0 && errno != EEXIST) return failure(last_os_error_text());
    }
    if (fd < 0) return failure(os_error_text(EEXIST));

    FileDescriptor file(fd);
    auto fail = [&](std::string message) -> Status {
        ::unlink(temporary.c_str());
        return failure(std::move(message));
    };
    // Created owner-only; fchmod makes it exactly 0600 also under a umask that
    // takes the owner's own bits away. The mode goes with the file through the
    // rename, so the target never exists with other modes.
    if (::fchmod(file.get(), kOwnerOnlyMode) != 0) return fail(last_os_error_text());
    if (auto written = write_all(file.get(), content); !written) return fail(written.error());
    if (::fsync(file.get()) != 0) return fail(last_os_error_text());
    if (auto closed = file.close(); !closed) return fail(closed.error());
    if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(last_os_error_text());
    sync_folder(target.parent_path());
    return {};
}

void remove_leftover_temporaries(const std::filesystem::path& target) {
    const std::string prefix = temporary_prefix(target);
    const std::filesystem::path folder =
        target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!is_temporary_name(entry->path().filename().string(), prefix)) continue;
        std::error_code ignored;
        if (entry->symlink_status(ignored).type() != std::filesystem::file_type::regular) continue;
        std::filesystem::remove(entry->path(), ignored);
    }
}

Result<std::string> read_whole_file(const std::filesystem::path& path) {
    // Non-blocking, so that opening a FIFO with no writer returns at once; the
    // flag changes nothing for a regular file.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.is_open()) return failure(last_os_error_text());
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return failure(last_os_error_text());
    if (S_ISDIR(info.st_mode)) return failure(os_error_text(EISDIR));
    // A FIFO, a socket or a device (a link to /dev/zero) would hang the reader
    // or feed it without end.
    if (!S_ISREG(info.st_mode)) return failure(os_error_text(EINVAL));
    if (info.st_size > static_cast<off_t>(kMaxWholeFileSize)) return failure(os_error_text(EFBIG));

    std::string content;
    content.reserve(static_cast<size_t>(info.st_size));
    std::array<char, 16384> buffer{};
    for (;;) {
        ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return failure(last_os_error_text());
        }
        if (count == 0) break;
        // The file may grow while it is read.
        if (content.size() + static_cast<size_t>(count) > kMaxWholeFileSize) {
            return failure(os_error_text(EFBIG));
        }
        content.append(buffer.data(), static_cast<size_t>(count));
    }
    return content;
}

}  // namespace korvu::storage

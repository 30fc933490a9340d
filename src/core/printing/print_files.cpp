/*
 * Manages the temporary files of print calls. Each call's two paths share one fresh UUID.
 * create_private_file makes each file exclusively and holds a shared flock on it for as long as
 * the caller keeps the descriptor. Pruning reads the folder and groups valid print-file names by
 * UUID, keeping each call's newest modification time. It then treats as finished every call whose
 * page cannot be found locked, sorts the finished calls newest first, and unlinks every name after
 * the first `keep` of them.
 */
#include "core/printing/print_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "core/common/os_error.hpp"
#include "core/platform/platform_paths.hpp"
#include "core/printing/uuid_v4.hpp"

namespace korvu {
namespace {

constexpr std::string_view kPrefix = "print_";

bool is_lower_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The UUID of a print file's name, or empty when the name is not exactly
// "print_" + a version-4 UUID in its lower-case form + ".html" or ".pdf".
std::string_view print_file_uuid(std::string_view name) {
    // The returned view points into `name`'s characters, so the caller's string must outlive it.
    if (!name.starts_with(kPrefix)) return {};
    name.remove_prefix(kPrefix.size());
    if (name.ends_with(".html")) {
        name.remove_suffix(5);
    } else if (name.ends_with(".pdf")) {
        name.remove_suffix(4);
    } else {
        return {};
    }
    // The UUID must be 36 characters long, with the version digit 4 at offset 14 and a variant
    // digit 8, 9, a or b at offset 19.
    if (name.size() != 36 || name[14] != '4' ||
        std::string_view("89ab").find(name[19]) == std::string_view::npos) {
        return {};
    }
    for (size_t i = 0; i < name.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        // Hyphens are required at offsets 8, 13, 18 and 23, and lower-case hex digits everywhere
        // else, so an upper-case form is rejected.
        if (hyphen ? name[i] != '-' : !is_lower_hex(name[i])) return {};
    }
    return name;
}

// The print files of one call found in the folder.
struct FoundCall {
    std::vector<std::string> names;
    // Starts at zero, so the first file found almost always replaces it.
    timespec newest{};
};

bool later(const timespec& a, const timespec& b) {
    // Strictly later: equal times answer false both ways, which leaves the sort's tie-break to the
    // UUID.
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Whether a running call holds its page's lock. The file is opened without
// following a link and without blocking (it could have become a FIFO).
bool in_use(int folder, const std::string& page) {
    FileDescriptor fd(
        ::openat(folder, page.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // A page that cannot be opened, including one that is missing because only the PDF is left,
    // counts as not in use and may be pruned.
    if (!fd.is_open()) return false;
    // Only a lock held by someone else (the creator's shared lock) makes the exclusive try fail
    // with EWOULDBLOCK. A lock this check gets is released when `fd` closes.
    return ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

}  // namespace

PrintFiles print_files_in(const std::filesystem::path& folder, std::string_view uuid) {
    const std::string stem = std::string(kPrefix) + std::string(uuid);
    // For example, /tmp with UUID u gives /tmp/print_u.html and /tmp/print_u.pdf.
    return {folder / (stem + ".html"), folder / (stem + ".pdf")};
}

Result<PrintFiles> make_print_files() {
    auto uuid = random_uuid_v4();
    if (!uuid) return failure(uuid.error());
    return print_files_in(platform::temp_folder(), *uuid);
}

Result<FileDescriptor> create_private_file(const std::filesystem::path& path,
                                           std::string_view contents) {
    // O_EXCL together with O_NOFOLLOW makes any existing file or link at the path a failure. The
    // mode 0600 can only be narrowed by the umask.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             S_IRUSR | S_IWUSR));
    if (!fd.is_open()) return failure(last_os_error_text());
    // A blocking lock is retried after a signal. It is taken before any byte is written, so a
    // pruner never finds a half-written page unlocked.
    while (::flock(fd.get(), LOCK_SH) != 0) {
        if (errno != EINTR) return failure(last_os_error_text());
    }
    if (auto written = write_all(fd.get(), contents); !written) return failure(written.error());
    return fd;
}

void remove_print_files(const PrintFiles& files) {
    std::error_code ignored;
    std::filesystem::remove(files.html, ignored);
    std::filesystem::remove(files.pdf, ignored);
}

void prune_failed_print_files(const std::filesystem::path& folder_path, std::size_t keep) {
    // A folder that cannot be read means nothing is pruned.
    DIR* listing = ::opendir(folder_path.c_str());
    if (listing == nullptr) return;
    const int folder = ::dirfd(listing);
    const uid_t me = ::geteuid();

    // Keyed by UUID, so a call's .html and .pdf files gather in one entry.
    std::map<std::string, FoundCall, std::less<>> calls;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const std::string_view uuid = print_file_uuid(name);
        if (uuid.empty()) continue;
        struct stat info {};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Links, other kinds of file and other users' files are skipped, and never counted or
        // removed.
        if (!S_ISREG(info.st_mode) || info.st_uid != me) continue;
        FoundCall& call = calls[std::string(uuid)];
        call.names.push_back(name);
        if (later(info.st_mtim, call.newest)) call.newest = info.st_mtim;
    }

    std::vector<std::pair<std::string, FoundCall>> finished;
    for (auto& [uuid, call] : calls) {
        // Only the page's lock is checked; a call is still running while its page is locked.
        if (in_use(folder, std::string(kPrefix) + uuid + ".html")) continue;
        finished.emplace_back(uuid, std::move(call));
    }
    // Sorted newest first, with equal times ordered by UUID descending so the order is fixed.
    std::sort(finished.begin(), finished.end(), [](const auto& a, const auto& b) {
        if (later(a.second.newest, b.second.newest)) return true;
        if (later(b.second.newest, a.second.newest)) return false;
        return a.first > b.first;
    });
    // For example, with keep 20 and 25 finished calls, the calls at positions 20 to 24 lose their
    // files; keep 0 removes them all.
    for (size_t i = keep; i < finished.size(); ++i) {
        // Removes the name only: a link is never followed.
        for (const std::string& name : finished[i].second.names)
            ::unlinkat(folder, name.c_str(), 0);
    }
    ::closedir(listing);
}

}  // namespace korvu

#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace korvu::test {

// The folder shared by every test of a run: KORVU_TEST_ROOT (made by
// scripts/test.sh, reachable by every user), else /tmp.
inline std::filesystem::path test_root() {
    if (const char* root = std::getenv("KORVU_TEST_ROOT"); root && *root) return root;
    return "/tmp";
}

// The folder a test's temporary files go to: the test root when set, else
// TMPDIR, else /tmp.
inline std::filesystem::path temp_base() {
    if (std::getenv("KORVU_TEST_ROOT") == nullptr) {
        if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return tmp;
    }
    return test_root();
}

// A fresh folder below `base` (by default temp_base()), removed with
// everything in it when the object goes away.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "korvu-test",
                     const std::filesystem::path& base = temp_base()) {
        std::filesystem::create_directories(base);
        std::string pattern = (base / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // Folders a test made read-only must not keep their content alive.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 path_, std::filesystem::directory_options::skip_permission_denied, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            std::filesystem::permissions(
                it->path(), std::filesystem::perms::owner_all,
                std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow,
                ignored);
        }
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& child) const { return path_ / child; }

  private:
    std::filesystem::path path_;
};

}  // namespace korvu::test

#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace korvu::test {

// A fresh folder below the test root (KORVU_TEST_ROOT, else TMPDIR, else /tmp),
// removed with everything in it when the object goes away.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "korvu-test") {
        std::filesystem::path base = "/tmp";
        if (const char* root = std::getenv("KORVU_TEST_ROOT"); root && *root) {
            base = root;
        } else if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) {
            base = tmp;
        }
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

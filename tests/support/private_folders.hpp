#pragma once

#include <filesystem>
#include <string>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace korvu::test {

// A home, data, configuration and temporary folder of the test's own, below one
// fresh folder: HOME=<root>/home, XDG_DATA_HOME=<root>/data,
// XDG_CONFIG_HOME=<root>/config and TMPDIR=<root>/tmp while the object lives
// (home and tmp exist). Only for tests that own their process.
class PrivateFolders {
  public:
    explicit PrivateFolders(const std::string& prefix)
        : root_(prefix),
          home_("HOME", (root_ / "home").string()),
          data_("XDG_DATA_HOME", (root_ / "data").string()),
          config_("XDG_CONFIG_HOME", (root_ / "config").string()),
          tmpdir_("TMPDIR", (root_ / "tmp").string()) {
        std::filesystem::create_directories(root_ / "home");
        std::filesystem::create_directories(root_ / "tmp");
    }

    const std::filesystem::path& path() const { return root_.path(); }
    std::filesystem::path operator/(const std::string& child) const { return root_ / child; }

  private:
    TempDir root_;
    ScopedEnv home_;
    ScopedEnv data_;
    ScopedEnv config_;
    ScopedEnv tmpdir_;
};

}  // namespace korvu::test

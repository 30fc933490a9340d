#pragma once

#include <filesystem>
#include <string>

#include "support/file_text.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace korvu::test {

// A private home and configuration folder for this process: HOME and
// XDG_CONFIG_HOME point into a fresh temporary folder while the object lives.
// Only for tests that own their process (environment variables are global).
class ConfigHome {
  public:
    ConfigHome()
        : folder_("config-home"),
          home_("HOME", (folder_ / "home").string()),
          config_("XDG_CONFIG_HOME", (folder_ / "config").string()) {
        std::filesystem::create_directories(folder_ / "home");
    }

    // <XDG_CONFIG_HOME>, which need not exist yet.
    std::filesystem::path config_folder() const { return folder_ / "config"; }
    // <XDG_CONFIG_HOME>/korvu-zrb.
    std::filesystem::path app_folder() const { return config_folder() / "korvu-zrb"; }

  private:
    TempDir folder_;
    ScopedEnv home_;
    ScopedEnv config_;
};

}  // namespace korvu::test

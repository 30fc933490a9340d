#include "core/storage/file_lock.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/file_text.hpp"
#include "support/temp_dir.hpp"

namespace korvu::storage {
namespace {

// A lock file the program creates is owner-only under any umask; one that is
// already there keeps the modes its owner gave it.
TEST(FileLock, CreatesTheLockFileOwnerOnlyAndLeavesAnExistingOneAlone) {
    for (const mode_t mask : {mode_t{022}, mode_t{0}, mode_t{0277}}) {
        SCOPED_TRACE(mask);
        test::TempDir folder;
        const auto created = folder / "created.lock";
        const auto existing = folder / "existing.lock";
        test::write_text(existing, "");
        ASSERT_EQ(::chmod(existing.c_str(), 0644), 0);

        const mode_t previous = ::umask(mask);
        {
            auto first = FileLock::acquire(created);
            ASSERT_TRUE(first) << first.error();
        }
        auto again = FileLock::acquire(created);  // an existing lock file opens again
        auto second = FileLock::acquire(existing);
        ::umask(previous);
        ASSERT_TRUE(again) << again.error();
        ASSERT_TRUE(second) << second.error();
        EXPECT_EQ(test::file_mode(created), 0600u);
        EXPECT_EQ(test::file_mode(existing), 0644u);
    }
}

}  // namespace
}  // namespace korvu::storage

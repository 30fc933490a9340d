#include "core/storage/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "core/storage/folder_creation.hpp"
#include "support/config_home.hpp"
#include "support/temp_dir.hpp"

namespace korvu::storage {
namespace {

std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplaceFileAtomically, CreatesAndReplacesWithoutLeavingTemporaryFiles) {
    test::TempDir folder;
    const auto target = folder / "data.json";
    ASSERT_TRUE(replace_file_atomically(target, "first"));
    EXPECT_EQ(test::read_text(target), "first");
    ASSERT_TRUE(replace_file_atomically(target, std::string("sec\0ond", 7)));
    EXPECT_EQ(test::read_text(target), std::string("sec\0ond", 7));
    ASSERT_TRUE(replace_file_atomically(target, ""));
    EXPECT_EQ(test::read_text(target), "");
    EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"data.json"});
}

TEST(ReplaceFileAtomically, NewFileTakesTheUmaskLikeAPlainlyCreatedOne) {
    test::TempDir folder;
    const mode_t previous = ::umask(027);
    const auto outcome = replace_file_atomically(folder / "data.json", "x");
    ::umask(previous);
    ASSERT_TRUE(outcome);
    struct stat info {};
    ASSERT_EQ(::stat((folder / "data.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(ReplaceFileAtomically, FailuresAnswerTheSystemErrorTextAndLeaveNothingBehind) {
    test::TempDir folder;
    auto missing = replace_file_atomically(folder / "missing" / "data.json", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");

    std::filesystem::create_directory(folder / "data.json");
    auto in_the_way = replace_file_atomically(folder / "data.json", "x");
    ASSERT_FALSE(in_the_way);
    EXPECT_EQ(in_the_way.error(), "Is a directory (os error 21)");
    EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"data.json"});
}

TEST(ReadWholeFile, ReadsBytesOrAnswersTheSystemErrorText) {
    test::TempDir folder;
    const std::string content(100'000, '\xFF');
    test::write_text(folder / "big", content);
    EXPECT_EQ(read_whole_file(folder / "big"), content);
    EXPECT_EQ(read_whole_file(folder / "none").error(), "No such file or directory (os error 2)");
    EXPECT_EQ(read_whole_file(folder.path()).error(), "Is a directory (os error 21)");
}

// Neither may hang the reader or feed it without end.
TEST(ReadWholeFile, ReadsOnlyRegularFilesUpToTheBound) {
    test::TempDir folder;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "zero");
    {
        std::ofstream big(folder / "big");
        big.seekp(static_cast<std::streamoff>(kMaxWholeFileSize));
        big.put('x');  // one byte over the bound, sparse
    }
    test::write_text(folder / "at-bound", "");
    std::filesystem::resize_file(folder / "at-bound", kMaxWholeFileSize);

    auto fifo = std::async(std::launch::async, [&] { return read_whole_file(folder / "fifo"); });
    const bool returned = fifo.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // A reader stuck in open() is let go by a writer that comes and goes.
    if (!returned) ::close(::open((folder / "fifo").c_str(), O_WRONLY | O_NONBLOCK));
    EXPECT_TRUE(returned) << "the FIFO held the reader";
    EXPECT_EQ(fifo.get().error(), "Invalid argument (os error 22)");
    EXPECT_EQ(read_whole_file(folder / "zero").error(), "Invalid argument (os error 22)");
    EXPECT_EQ(read_whole_file(folder / "big").error(), "File too large (os error 27)");
    EXPECT_EQ(read_whole_file(folder / "at-bound")->size(), kMaxWholeFileSize);
}

TEST(CreateFolderAll, CreatesParentsAndAcceptsAnExistingFolder) {
    test::TempDir folder;
    const auto deep = folder / "a" / "b" / "c";
    ASSERT_TRUE(create_folder_all(deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_TRUE(create_folder_all(deep));
    EXPECT_TRUE(create_folder_all(folder / "a" / "b" / "c/"));
}

TEST(CreateFolderAll, SomethingElseInTheWayGivesTheSystemErrorText) {
    test::TempDir folder;
    test::write_text(folder / "file", "x");
    auto at_the_end = create_folder_all(folder / "file");
    ASSERT_FALSE(at_the_end);
    EXPECT_EQ(at_the_end.error(), "File exists (os error 17)");
    auto as_a_parent = create_folder_all(folder / "file" / "below");
    ASSERT_FALSE(as_a_parent);
    EXPECT_EQ(as_a_parent.error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace korvu::storage

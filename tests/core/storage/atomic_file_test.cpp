/*
 * Checks the storage helpers the stores write and read through. replace_file_atomically replaces a
 * file's content owner-only without leaving temporary files, read_whole_file reads only regular
 * files up to kMaxWholeFileSize, and create_folder_all makes a folder with its parents. Failures
 * come back as the system's error text with its number, which the tests compare exactly. Tests
 * that change the process umask set it back right after the calls and before any assertion can
 * return early.
 */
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

TEST(ReplaceFileAtomically, CreatesAndReplacesWithoutLeavingTemporaryFiles) {
    test::TempDir folder;
    const auto target = folder / "data.json";
    ASSERT_TRUE(replace_file_atomically(target, "first"));
    EXPECT_EQ(test::read_text(target), "first");
    // A zero byte inside the content must be written by length and not cut off there; the empty
    // string must leave an empty file, not the old content.
    ASSERT_TRUE(replace_file_atomically(target, std::string("sec\0ond", 7)));
    EXPECT_EQ(test::read_text(target), std::string("sec\0ond", 7));
    ASSERT_TRUE(replace_file_atomically(target, ""));
    EXPECT_EQ(test::read_text(target), "");
    // The target is the only entry, so every temporary file used on the way was renamed or
    // removed.
    EXPECT_EQ(test::folder_entries(folder.path()), std::vector<std::string>{"data.json"});
}

// The stores hold a token and printer settings: no umask may open them to
// other users, and one that takes the owner's bits away must not lock the
// owner out. A file that had wider modes becomes owner-only when rewritten.
TEST(ReplaceFileAtomically, WritesOwnerOnlyWhateverTheUmaskAndNarrowsAnExistingFile) {
    // Mask 0277 takes away even the owner's write bit, yet the file must still come out 0600, so
    // the result cannot come from the umask alone.
    for (const mode_t mask : {mode_t{022}, mode_t{0}, mode_t{077}, mode_t{0277}}) {
        SCOPED_TRACE(mask);
        test::TempDir folder;
        const auto fresh = folder / "fresh.json";
        const auto wide = folder / "wide.json";
        test::write_text(wide, "old");
        // The existing file starts at 0666, to show that rewriting narrows its modes instead of
        // keeping them.
        ASSERT_EQ(::chmod(wide.c_str(), 0666), 0);

        // umask is process-wide, so it is restored before the ASSERTs that could leave the test
        // early with the mask still set.
        const mode_t previous = ::umask(mask);
        const auto created = replace_file_atomically(fresh, "x");
        const auto replaced = replace_file_atomically(wide, "new");
        ::umask(previous);
        ASSERT_TRUE(created) << created.error();
        ASSERT_TRUE(replaced) << replaced.error();
        EXPECT_EQ(test::file_mode(fresh), 0600u);
        EXPECT_EQ(test::file_mode(wide), 0600u);
        EXPECT_EQ(test::read_text(wide), "new");
    }
}

// What read_whole_file would refuse is never written.
TEST(ReplaceFileAtomically, ContentOverTheReadBoundIsRefusedBeforeAnythingIsWritten) {
    test::TempDir folder;
    const auto target = folder / "data.json";
    test::write_text(target, "kept");
    // One byte past the bound is refused with EFBIG before anything is written: the old content
    // stays and no temporary file appears.
    auto over = replace_file_atomically(target, std::string(kMaxWholeFileSize + 1, 'x'));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "File too large (os error 27)");
    EXPECT_EQ(test::read_text(target), "kept");
    EXPECT_EQ(test::folder_entries(folder.path()), std::vector<std::string>{"data.json"});

    // Exactly kMaxWholeFileSize is both written and read back whole, so the two functions share
    // one inclusive bound.
    ASSERT_TRUE(replace_file_atomically(target, std::string(kMaxWholeFileSize, 'y')));
    EXPECT_EQ(read_whole_file(target)->size(), kMaxWholeFileSize);
}

TEST(ReplaceFileAtomically, FailuresAnswerTheSystemErrorTextAndLeaveNothingBehind) {
    test::TempDir folder;
    // The parent folder does not exist, so nothing can be created and ENOENT comes back.
    auto missing = replace_file_atomically(folder / "missing" / "data.json", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");

    // A folder at the target path fails with EISDIR and stays the only entry.
    std::filesystem::create_directory(folder / "data.json");
    auto in_the_way = replace_file_atomically(folder / "data.json", "x");
    ASSERT_FALSE(in_the_way);
    EXPECT_EQ(in_the_way.error(), "Is a directory (os error 21)");
    EXPECT_EQ(test::folder_entries(folder.path()), std::vector<std::string>{"data.json"});
}

TEST(ReadWholeFile, ReadsBytesOrAnswersTheSystemErrorText) {
    test::TempDir folder;
    // 0xFF bytes are not valid text, so this checks that reading is byte-exact.
    const std::string content(100'000, '\xFF');
    test::write_text(folder / "big", content);
    EXPECT_EQ(read_whole_file(folder / "big"), content);
    EXPECT_EQ(read_whole_file(folder / "none").error(), "No such file or directory (os error 2)");
    EXPECT_EQ(read_whole_file(folder.path()).error(), "Is a directory (os error 21)");
}

// Neither may hang the reader or feed it without end.
TEST(ReadWholeFile, ReadsOnlyRegularFilesUpToTheBound) {
    test::TempDir folder;
    // Opening a FIFO for reading blocks until a writer appears, so read_whole_file must reject it
    // without waiting for one.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "zero");
    {
        std::ofstream big(folder / "big");
        // Seeking to the bound and writing one byte gives kMaxWholeFileSize + 1 bytes without
        // writing all the data in between.
        big.seekp(static_cast<std::streamoff>(kMaxWholeFileSize));
        big.put('x');  // one byte over the bound, sparse
    }
    test::write_text(folder / "at-bound", "");
    std::filesystem::resize_file(folder / "at-bound", kMaxWholeFileSize);

    // The read runs on its own thread with a 10-second wait, so a reader stuck on the FIFO fails
    // the test instead of hanging it.
    auto fifo = std::async(std::launch::async, [&] { return read_whole_file(folder / "fifo"); });
    const bool returned = fifo.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // A reader stuck in open() is let go by a writer that comes and goes.
    if (!returned) ::close(::open((folder / "fifo").c_str(), O_WRONLY | O_NONBLOCK));
    EXPECT_TRUE(returned) << "the FIFO held the reader";
    // Neither a FIFO nor /dev/zero is a regular file, so both answer EINVAL.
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
    // The same folder with a trailing slash is accepted as well.
    EXPECT_TRUE(create_folder_all(folder / "a" / "b" / "c/"));
}

// Another user who could write in these folders could swap the owner-only
// files in them; a tighter umask still narrows them further. A folder that is
// already there keeps its modes.
TEST(CreateFolderAll, NewFoldersAreNeverWritableByOthers) {
    // For each mask the expected mode is 0777 less the mask, with write for group and others
    // removed in every case: masks 0 and 002 still give 0755, and 077 gives 0700.
    const std::pair<mode_t, mode_t> cases[] = {{0, 0755}, {002, 0755}, {022, 0755}, {077, 0700}};
    for (const auto& [mask, expected] : cases) {
        SCOPED_TRACE(mask);
        test::TempDir folder;
        std::filesystem::create_directory(folder / "open");
        ASSERT_EQ(::chmod((folder / "open").c_str(), 0777), 0);
        const mode_t previous = ::umask(mask);
        const auto made = create_folder_all(folder / "open" / "a" / "b");
        ::umask(previous);
        ASSERT_TRUE(made) << made.error();
        EXPECT_EQ(test::file_mode(folder / "open" / "a"), expected);
        EXPECT_EQ(test::file_mode(folder / "open" / "a" / "b"), expected);
        // The folder that was already there keeps the 0777 it was given.
        EXPECT_EQ(test::file_mode(folder / "open"), 0777u);
    }
}

TEST(CreateFolderAll, SomethingElseInTheWayGivesTheSystemErrorText) {
    test::TempDir folder;
    test::write_text(folder / "file", "x");
    // A file at the path itself gives EEXIST, and a file used as a parent gives ENOTDIR.
    auto at_the_end = create_folder_all(folder / "file");
    ASSERT_FALSE(at_the_end);
    EXPECT_EQ(at_the_end.error(), "File exists (os error 17)");
    auto as_a_parent = create_folder_all(folder / "file" / "below");
    ASSERT_FALSE(as_a_parent);
    EXPECT_EQ(as_a_parent.error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace korvu::storage

/*
 * Checks the temporary file pair used for printing and the creation of private files.
 * random_uuid_v4 and format_uuid_v4 make the names, and make_print_files places a print_<uuid>
 * .html/.pdf pair in the folder from TMPDIR. create_private_file writes its content into a new
 * owner-only file and refuses existing paths and symbolic links. Failures come back as the
 * system's error text with its number.
 */
#include "core/printing/print_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "core/printing/uuid_v4.hpp"
#include "support/file_text.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;

fs::perms mode_of(const fs::path& path) {
    // symlink_status reads a link's own mode rather than its target's, and the mask keeps only the
    // permission and set-id bits.
    return fs::symlink_status(path).permissions() & fs::perms::mask;
}

TEST(PrintFileNames, UuidIsVersion4LowerCaseHyphenatedAndFresh) {
    // The third group must start with 4 (the version) and the fourth with 8, 9, a or b (the
    // variant).
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        auto uuid = random_uuid_v4();
        ASSERT_TRUE(uuid) << uuid.error();
        EXPECT_TRUE(std::regex_match(*uuid, form)) << *uuid;
        seen.insert(*uuid);
    }
    // Any repeated value across the 200 calls would shrink the set and fail this check.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(PrintFileNames, VersionAndVariantBitsAreForcedWhateverTheBytes) {
    std::array<std::uint8_t, 16> ones;
    ones.fill(0xFF);
    // Byte 6 of 0xFF becomes 0x4F ("4fff"), and byte 8 becomes 0xBF ("bfff"). With all zeros they
    // become 0x40 and 0x80.
    EXPECT_EQ(format_uuid_v4(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
    std::array<std::uint8_t, 16> zeros{};
    EXPECT_EQ(format_uuid_v4(zeros), "00000000-0000-4000-8000-000000000000");
}

TEST(PrintFileNames, PairLivesInTheTemporaryFolderFromTmpdir) {
    test::TempDir folder("print-names");
    test::ScopedEnv tmpdir("TMPDIR", folder.path().string());
    auto files = make_print_files();
    ASSERT_TRUE(files) << files.error();
    EXPECT_EQ(files->html.parent_path(), folder.path());
    const std::string name = files->html.filename().string();
    EXPECT_TRUE(name.starts_with("print_")) << name;
    EXPECT_TRUE(name.ends_with(".html")) << name;
    // The name is 6 + 36 + 5 = 47 characters.
    EXPECT_EQ(name.size(), std::string("print_").size() + 36 + std::string(".html").size());
    EXPECT_EQ(files->pdf, fs::path(files->html).replace_extension(".pdf"));

    auto other = make_print_files();
    ASSERT_TRUE(other);
    EXPECT_NE(other->html, files->html);
}

TEST(PrivateFile, IsCreatedOwnerOnlyWithItsContentEvenUnderAnOpenUmask) {
    test::TempDir folder("print-private");
    // Under umask 0, a file created with a loose mode would stay loose, so the exact 0600 below
    // shows the mode is set by the call itself. The umask is restored before any assertion can
    // return.
    const mode_t previous = ::umask(0);
    const auto path = folder / "page.html";
    auto created = create_private_file(path, "<h1>Receipt</h1>");
    ::umask(previous);
    ASSERT_TRUE(created) << created.error();
    EXPECT_EQ(test::read_text(path), "<h1>Receipt</h1>");
    EXPECT_EQ(mode_of(path), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(PrivateFile, NeverReusesAnExistingFileOrFollowsALink) {
    test::TempDir folder("print-private");
    const auto planted = folder / "planted.html";
    { std::ofstream(planted) << "someone else's"; }
    auto over_file = create_private_file(planted, "secret");
    ASSERT_FALSE(over_file);
    // Errno 17 means the path already exists. The file's earlier content is left untouched.
    EXPECT_EQ(over_file.error(), "File exists (os error 17)");
    EXPECT_EQ(test::read_text(planted), "someone else's");

    // A link to a file elsewhere, or a dangling one: the target is neither
    // written nor created.
    const auto target = folder / "target";
    { std::ofstream(target) << "kept"; }
    fs::create_symlink(target, folder / "link.pdf");
    EXPECT_FALSE(create_private_file(folder / "link.pdf", "secret"));
    EXPECT_EQ(test::read_text(target), "kept");
    fs::create_symlink(folder / "absent", folder / "dangling.pdf");
    EXPECT_FALSE(create_private_file(folder / "dangling.pdf", "secret"));
    // Through a dangling link, the link's target is not created either.
    EXPECT_FALSE(fs::exists(folder / "absent"));
}

TEST(PrivateFile, MissingFolderIsTheSystemErrorText) {
    test::TempDir folder("print-private");
    auto created = create_private_file(folder / "no-such-folder" / "page.html", "x");
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace korvu

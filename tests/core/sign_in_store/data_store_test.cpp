/*
 * Checks that the sign-in store keeps one token in a JSON file beside the printer configurations,
 * encrypted under the storage key with a new 12-byte nonce on each save. It also checks that
 * loading answers nothing for any file that is absent, damaged or made under another key. Each
 * DataStore test builds a fresh ConfigHome, so path() and file() look at a folder of its own.
 * file_of and fields_of build and take apart the exact indented layout a save writes. The
 * StorageKey tests run decode_storage_key and a save as death tests, because a key setting that is
 * not 32 bytes of base64 ends the process with code 1.
 */
#include "core/sign_in_store/data_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "core/encoding/base64.hpp"
#include "core/sign_in_store/data_cipher.hpp"
#include "core/sign_in_store/storage_key.hpp"
#include "support/config_home.hpp"
#include "support/scoped_env.hpp"

namespace korvu {
namespace {

// A second well-formed key setting, used to show that a file written under one key does not load
// under another.
constexpr const char* kOtherKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

// Builds a file in the indented layout a save writes, so one damaged cipher or nonce text can be
// swapped in while the rest stays as saved.
std::string file_of(const std::string& cipher, const std::string& nonce) {
    return "{\n  \"cipher\": \"" + cipher + "\",\n  \"nonce\": \"" + nonce + "\"\n}";
}

// The "cipher" and "nonce" texts of a saved file.
std::pair<std::string, std::string> fields_of(const std::string& file) {
    // Matches the whole file, so an extra key, another order or another indent fails. The nonce
    // must be exactly 16 base64 characters, which is 12 bytes with no padding, and the cipher may
    // end in up to two padding signs. On no match both texts come back empty, and the size checks
    // below then fail.
    static const std::regex layout(
        "\\{\n  \"cipher\": \"([A-Za-z0-9+/]*=?=?)\",\n  \"nonce\": \"([A-Za-z0-9+/]{16})\"\n\\}");
    std::smatch match;
    if (!std::regex_match(file, match, layout)) return {};
    return {match[1], match[2]};
}

// Fixture with a fresh config home per test; app_ is the handle passed to every store call, and
// path() is where the store is expected to write.
class DataStore : public testing::Test {
  protected:
    std::filesystem::path path() const { return home_.app_folder() / "data_store.json"; }
    std::string file() const { return test::read_text(path()); }

    test::ConfigHome home_;
    AppHandle app_;
};

TEST_F(DataStore, PathIsBesideThePrinterConfigurations) {
    EXPECT_EQ(data_store_path(app_), path());
}

TEST_F(DataStore, NothingWithoutAFile) {
    EXPECT_EQ(load_stored_data(app_), std::nullopt);
}

// A symlink to /dev/zero would feed a reader without end, so load must treat it as no file at all.
TEST_F(DataStore, AFileThatIsNotARegularFileCountsAsAbsent) {
    std::filesystem::create_directories(home_.app_folder());
    std::filesystem::create_symlink("/dev/zero", path());
    EXPECT_EQ(load_stored_data(app_), std::nullopt);
}

TEST_F(DataStore, SavedTokensLoadBack) {
    // Covers an empty token, a typical one, 100 000 bytes, and non-ASCII bytes ending in a quote,
    // a backslash and a newline that the JSON writer must escape.
    const std::string tokens[] = {
        "",
        "1|kT9mQ2xW7vB4nR8pL3sD6fH0jZ5cY1aE",
        std::string(100'000, 'T'),
        "\xE6\x97\xA5\xE6\x9C\xAC \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A \xF0\x9F\x94\x91 \"\\\n",
    };
    for (const auto& token : tokens) {
        SCOPED_TRACE(token.size());
        // Each save replaces the file, so each load sees only the token just saved.
        ASSERT_TRUE(save_stored_data(app_, {token}));
        EXPECT_EQ(load_stored_data(app_), StoredData{token});
    }
}

TEST_F(DataStore, FileHoldsCipherThenNonceInTheIndentedLayout) {
    // {"laravel_token":"0123456789"} is 30 bytes: 46 with the tag, 64 characters.
    ASSERT_TRUE(save_stored_data(app_, {"0123456789"}));
    // Worked numbers: the plaintext is 30 bytes and the 16-byte tag makes 46; base64 of 46 bytes
    // is ceil(46/3)*4 = 64 characters, and the 12-byte nonce is 16 characters.
    const auto [cipher, nonce] = fields_of(file());
    EXPECT_EQ(cipher.size(), 64u) << file();
    EXPECT_EQ(nonce.size(), 16u);
    EXPECT_EQ(base64_decode(nonce)->size(), 12u);
    EXPECT_EQ(base64_decode(cipher)->size(), 46u);
}

TEST_F(DataStore, EverySaveDrawsAFreshNonceAndBothFilesLoad) {
    ASSERT_TRUE(save_stored_data(app_, {"same"}));
    const std::string first = file();
    ASSERT_TRUE(save_stored_data(app_, {"same"}));
    const std::string second = file();
    // Two saves of the same token must differ in both fields: the same nonce under the same key
    // would give the same cipher.
    EXPECT_NE(fields_of(first).first, fields_of(second).first);
    EXPECT_NE(fields_of(first).second, fields_of(second).second);
    EXPECT_EQ(load_stored_data(app_), StoredData{"same"});
    // Writing the older file back shows that the file from an earlier save still loads, because
    // its nonce is stored with it.
    test::write_text(path(), first);
    EXPECT_EQ(load_stored_data(app_), StoredData{"same"});
}

TEST_F(DataStore, AFileMadeUnderAnotherKeyDoesNotLoad) {
    ASSERT_TRUE(save_stored_data(app_, {"secret"}));
    {
        // The other key holds only inside this block: it cannot read the file saved under the
        // default key but can save and read its own, and after the block the default key cannot
        // read that file.
        test::ScopedEnv key("KORVU_STORAGE_KEY", kOtherKey);
        EXPECT_EQ(load_stored_data(app_), std::nullopt);
        ASSERT_TRUE(save_stored_data(app_, {"other"}));
        EXPECT_EQ(load_stored_data(app_), StoredData{"other"});
    }
    EXPECT_EQ(load_stored_data(app_), std::nullopt);
}

TEST_F(DataStore, ExtraKeysInTheFileAndInThePlaintextAreIgnored) {
    ASSERT_TRUE(save_stored_data(app_, {"tok"}));
    const auto [cipher, nonce] = fields_of(file());
    // Reordered fields, an extra version key and an array still load, so the reader finds fields
    // by name instead of matching the saved layout.
    test::write_text(
        path(), R"({"version":2,"nonce":")" + nonce + R"(","cipher":")" + cipher + R"(","x":[]})");
    EXPECT_EQ(load_stored_data(app_), StoredData{"tok"});

    // encrypt_data wraps a plaintext with extra keys and a nested object; only the top-level
    // laravel_token is taken.
    auto encrypted = encrypt_data(R"({"user":{"id":1},"laravel_token":"tok2","v":null})");
    ASSERT_TRUE(encrypted);
    test::write_text(path(),
                     file_of(base64_encode(encrypted->cipher), base64_encode(encrypted->nonce)));
    EXPECT_EQ(load_stored_data(app_), StoredData{"tok2"});
}

TEST_F(DataStore, EveryDamagedFileAnswersNothing) {
    ASSERT_TRUE(save_stored_data(app_, {"tok"}));
    const auto [cipher, nonce] = fields_of(file());
    ASSERT_FALSE(cipher.empty());

    std::string changed_cipher = cipher;
    // Switching the first character between A and B keeps the text valid base64 but changes the
    // decoded bytes, so only the decryption itself can reject it.
    changed_cipher[0] = changed_cipher[0] == 'A' ? 'B' : 'A';
    std::string changed_nonce = nonce;
    changed_nonce[0] = changed_nonce[0] == 'A' ? 'B' : 'A';
    // Both are encrypted properly under the current key, so their rejection comes from the
    // plaintext rules and not from decryption.
    auto without_key = encrypt_data(R"({"token":"tok"})");
    auto not_json = encrypt_data("laravel_token");
    ASSERT_TRUE(without_key && not_json);

    // Each case is a whole file text. Cases built with file_of keep the saved layout and change
    // one field, so a failure points at that field. Worked number: 15 characters plus one "="
    // decode to 11 bytes, not the 12 a nonce needs.
    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"not JSON", "{cipher: x}"},
        {"cut off", file().substr(0, file().size() - 3)},
        {"text after the object", file() + " x"},
        {"top level is an array", "[\"" + cipher + "\",\"" + nonce + "\"]"},
        {"cipher is a number", R"({"cipher":12,"nonce":")" + nonce + "\"}"},
        {"nonce missing", R"({"cipher":")" + cipher + "\"}"},
        {"nonce is null", R"({"cipher":")" + cipher + R"(","nonce":null})"},
        {"cipher not base64", file_of(cipher + "!", nonce)},
        {"cipher with white space", file_of(cipher.substr(0, 4) + "\\n" + cipher.substr(4), nonce)},
        {"cipher shorter than its tag", file_of(base64_encode(std::string(15, 'x')), nonce)},
        {"cipher empty", file_of("", nonce)},
        {"nonce of 16 bytes", file_of(cipher, base64_encode(std::string(16, 'n')))},
        {"nonce of 11 bytes", file_of(cipher, base64_encode(std::string(11, 'n')))},
        {"nonce cut short with padding", file_of(cipher, nonce.substr(0, 15) + "=")},
        {"one character of cipher changed", file_of(changed_cipher, nonce)},
        {"one character of nonce changed", file_of(cipher, changed_nonce)},
        {"plaintext without laravel_token",
         file_of(base64_encode(without_key->cipher), base64_encode(without_key->nonce))},
        {"plaintext not JSON",
         file_of(base64_encode(not_json->cipher), base64_encode(not_json->nonce))},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        test::write_text(path(), text);
        EXPECT_EQ(load_stored_data(app_), std::nullopt);
        EXPECT_EQ(file(), text);  // loading never changes the file
    }

    // A folder at the file's path cannot be read as a file, and load again answers nothing rather
    // than an error.
    std::filesystem::remove(path());
    std::filesystem::create_directory(path());
    EXPECT_EQ(load_stored_data(app_), std::nullopt);
}

// A plain file takes the app folder's path, so making the folder fails with EEXIST. The message
// names the folder and carries the system text, and the blocking file keeps its content.
TEST_F(DataStore, AFileInPlaceOfTheAppFolderMakesTheSaveSayWhichFolderCannotBeWritten) {
    test::write_text(home_.app_folder(), "in the way");
    auto saved = save_stored_data(app_, {"tok"});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "Unable to save the sign-in: the folder " +
                                 home_.app_folder().string() +
                                 " cannot be written (File exists (os error 17))");
    EXPECT_EQ(test::read_text(home_.app_folder()), "in the way");
}

TEST(StorageKey, TheBuiltInKeyTextDecodesTo32Bytes) {
    // With the setting unset, the built-in key text is used; encoding the decoded bytes again must
    // give back that same text.
    test::ScopedEnv key("KORVU_STORAGE_KEY", std::nullopt);
    const StorageKey decoded = decode_storage_key();
    EXPECT_EQ(base64_encode(std::string(decoded.begin(), decoded.end())),
              "Tq8vRw3NzXk5pLc0HsYd7GfBm2JaUe9WoK4iV6tyQhg=");
}

TEST(StorageKey, AKeySettingThatIsNot32BytesOfBase64IsFatal) {
    // The threadsafe style re-runs the test binary in the child process; EXPECT_EXIT then checks
    // exit code 1 and the message on stderr.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The cases are empty text, text that is not base64, 31 bytes, 33 bytes, missing padding and a
    // leading space. Each one exits, so the decoder takes no lenient form.
    const char* bad_keys[] = {
        "",
        "not base64!",
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==",   // 31 bytes
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g",   // 33 bytes
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8",    // padding missing
        " AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=",  // white space
    };
    for (const char* bad : bad_keys) {
        SCOPED_TRACE(bad);
        test::ScopedEnv key("KORVU_STORAGE_KEY", bad);
        EXPECT_EXIT(decode_storage_key(), testing::ExitedWithCode(1), "Invalid base64 key");
    }
}

TEST(StorageKey, SavingUnderAnInvalidKeySettingIsFatalAndWritesNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::ConfigHome home;
    // Valid base64 that decodes to only 5 bytes; the save must end the process before any file
    // appears, which the parent checks afterwards.
    test::ScopedEnv key("KORVU_STORAGE_KEY", "c2hvcnQ=");
    EXPECT_EXIT((void)save_stored_data(AppHandle(), {"tok"}), testing::ExitedWithCode(1),
                "Invalid base64 key");
    EXPECT_FALSE(std::filesystem::exists(home.app_folder() / "data_store.json"));
}

}  // namespace
}  // namespace korvu

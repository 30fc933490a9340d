/*
 * Stores the sign-in record as an encrypted JSON file in the app's configuration folder and reads
 * it back. Saving turns the record into JSON text with stored_data_to_json and encrypts it. It
 * then writes the base64 cipher and nonce as a two-key object, after making sure the folder
 * exists, and swaps the file in atomically. Loading follows the same path in reverse, and any
 * failure along the way gives an empty result.
 */
#include "core/sign_in_store/data_store.hpp"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "core/encoding/base64.hpp"
#include "core/sign_in_store/data_cipher.hpp"
#include "core/storage/atomic_file.hpp"
#include "core/storage/folder_creation.hpp"

namespace korvu {
namespace {

constexpr const char* kFileName = "data_store.json";

// A failed write in words: which folder could not be written, and the
// system's reason.
std::unexpected<std::string> unwritable(const std::filesystem::path& folder,
                                        const std::string& cause) {
    // The message names the parent folder even when the file write is what failed, so both
    // failures read the same.
    return failure(std::string("Unable to save the sign-in: the folder ") + folder.string() +
                   " cannot be written (" + cause + ")");
}

}  // namespace

std::filesystem::path data_store_path(const AppHandle& app) {
    return app.app_config_folder() / kFileName;
}

Status save_stored_data(const AppHandle& app, StoredData data) {
    // Encrypting comes first, so a crypto failure leaves the folder and the file untouched.
    auto encrypted = encrypt_data(stored_data_to_json(data));
    if (!encrypted) return failure(encrypted.error());

    // ordered_json keeps "cipher" before "nonce" in the written text, in insertion order.
    nlohmann::ordered_json file = nlohmann::ordered_json::object();
    file["cipher"] = base64_encode(encrypted->cipher);
    file["nonce"] = base64_encode(encrypted->nonce);

    const auto path = data_store_path(app);
    // An existing folder counts as success, so this call is harmless on every save.
    if (auto made = storage::create_folder_all(path.parent_path()); !made) {
        return unwritable(path.parent_path(), made.error());
    }
    if (auto written = storage::replace_file_atomically(path, file.dump(2)); !written) {
        return unwritable(path.parent_path(), written.error());
    }
    return {};
}

std::optional<StoredData> load_stored_data(const AppHandle& app) {
    const auto path = data_store_path(app);
    struct stat info {};
    // A missing path returns before any open. lstat does not follow links, so a dangling link
    // passes here and fails in read_whole_file instead.
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    auto bytes = storage::read_whole_file(path);
    if (!bytes) return std::nullopt;

    // With exceptions off, malformed JSON becomes a discarded value, which is not an object.
    const auto file = nlohmann::json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
    if (!file.is_object()) return std::nullopt;  // also what a parse failure gives
    const auto cipher = file.find("cipher");
    const auto nonce = file.find("nonce");
    if (cipher == file.end() || !cipher->is_string()) return std::nullopt;
    if (nonce == file.end() || !nonce->is_string()) return std::nullopt;

    // Both texts are still base64: decrypt_data decodes and checks them itself.
    auto plaintext =
        decrypt_data(cipher->get_ref<const std::string&>(), nonce->get_ref<const std::string&>());
    if (!plaintext) return std::nullopt;
    return stored_data_from_json(*plaintext);
}

}  // namespace korvu

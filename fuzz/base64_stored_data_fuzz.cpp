// The stored key and data_store.json: strict base64 and the sign-in data reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/encoding/base64.hpp"
#include "core/sign_in_store/stored_data.hpp"
#include "fuzz_check.hpp"

namespace {

void check_stored_data(std::string_view text) {
    auto data = korvu::stored_data_from_json(text);
    if (!data) return;
    auto again = korvu::stored_data_from_json(korvu::stored_data_to_json(*data));
    KORVU_FUZZ_CHECK(again && *again == *data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Any bytes encode and decode back.
    const std::string encoded = korvu::base64_encode(bytes);
    auto decoded = korvu::base64_decode(encoded);
    KORVU_FUZZ_CHECK(decoded && *decoded == bytes);

    // Strict decoding: only the one canonical text of some bytes is accepted.
    if (auto plain = korvu::base64_decode(bytes)) {
        KORVU_FUZZ_CHECK(korvu::base64_encode(*plain) == bytes);
        // What a decrypted data_store.json holds.
        check_stored_data(*plain);
    }
    check_stored_data(bytes);
    return 0;
}

// The request parser of both transports takes any text a page sends.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/records/bridge_request.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto request = korvu::parse_bridge_request(text);
    if (!request) {
        // Every refusal carries its position.
        KORVU_FUZZ_CHECK(request.error().find(" at line ") != std::string::npos);
        return 0;
    }
    // The id goes back into the reply as it came; the printers reach the
    // stores' writers.
    const auto id = korvu::request_id_value(request->id);
    KORVU_FUZZ_CHECK(request->id ? id.get<std::string>() == *request->id : id.is_null());
    if (request->printers) {
        const auto again =
            korvu::printer_list_from_value(korvu::printer_list_to_value(*request->printers));
        KORVU_FUZZ_CHECK(again && *again == *request->printers);
    }
    return 0;
}

// printer_configs.json and the printer lists of requests: whatever the text
// reader accepts, the writers must write and the readers read back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/records/printer_records.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    auto printers = korvu::printer_list_from_json(text);
    if (printers) {
        // The store's round trip: the file text, read back.
        const std::string stored = korvu::printer_list_to_pretty_text(*printers);
        auto reread = korvu::printer_list_from_json(stored);
        KORVU_FUZZ_CHECK(reread && *reread == *printers);
        // The compact text of command results and the value form say the same.
        auto compact = korvu::printer_list_from_json(korvu::serialize_printer_list(*printers));
        KORVU_FUZZ_CHECK(compact && *compact == *printers);
        auto value = korvu::printer_list_from_value(korvu::printer_list_to_value(*printers));
        KORVU_FUZZ_CHECK(value && *value == *printers);
    } else {
        KORVU_FUZZ_CHECK(printers.error().find(" at line ") != std::string::npos);
    }

    // The value readers, on what the JSON library parses from the same text.
    const auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) return 0;
    if (auto list = korvu::printer_list_from_value(value)) {
        auto again = korvu::printer_list_from_value(korvu::printer_list_to_value(*list));
        KORVU_FUZZ_CHECK(again && *again == *list);
    }
    if (auto printer = korvu::printer_info_from_value(value)) {
        auto again = korvu::printer_info_from_value(korvu::printer_info_to_value(*printer));
        KORVU_FUZZ_CHECK(again && *again == *printer);
    }
    (void)korvu::printer_options_from_value(value);
    if (auto request = korvu::deserialize_print_request(value)) {
        (void)korvu::find_printer_by_name(request->printers, request->html);
    }
    return 0;
}

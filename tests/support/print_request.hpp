#pragma once

// A PRINT_HTML request as a web page sends it over either transport, and the
// printer records in it: the page settings a newly found printer has but for
// its size.

#include <nlohmann/json.hpp>
#include <string>

namespace korvu::test {

inline nlohmann::json printer_record(const std::string& queue, const std::string& width = "80",
                                     const std::string& height = "297") {
    return {{"name", queue},
            {"displayName", queue},
            {"options",
             {{"width", width},
              {"height", height},
              {"zoom", "1"},
              {"margin_top", "0"},
              {"margin_bottom", "0"},
              {"margin_left", "0"},
              {"margin_right", "0"},
              {"orientation", "Portrait"},
              {"copies", "1"}}}};
}

// One queue.
inline std::string print_request(const std::string& id, const std::string& html,
                                 const std::string& queue, const std::string& width = "80",
                                 const std::string& height = "297") {
    return nlohmann::json{
        {"id", id},
        {"command", "PRINT_HTML"},
        {"html", html},
        {"printers", nlohmann::json::array({printer_record(queue, width, height)})}}
        .dump();
}

}  // namespace korvu::test

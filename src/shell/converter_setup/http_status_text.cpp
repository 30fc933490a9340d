#include "shell/converter_setup/http_status_text.hpp"

#include <ostream>  // Boost's string_view needs it before Beast

#include <boost/beast/http/status.hpp>

namespace korvu::converter_setup {
namespace {

namespace http = boost::beast::http;

// Beast's table with the codes it carries from other servers' private use
// (nginx's 444 and 499, 599) left out and 418 put in, so that it matches the
// registered phrases HTTP clients commonly print.
std::string reason_phrase(long code) {
    if (code == 418) return "I'm a teapot";
    if (code < 0 || code > 999 || code == 444 || code == 499 || code == 599) return {};
    const auto status = http::int_to_status(static_cast<unsigned>(code));
    if (status == http::status::unknown) return {};
    return std::string(http::obsolete_reason(status));
}

}  // namespace

std::string http_status_text(long code) {
    std::string phrase = reason_phrase(code);
    if (phrase.empty()) phrase = "<unknown status code>";
    return std::to_string(code) + " " + phrase;
}

}  // namespace korvu::converter_setup

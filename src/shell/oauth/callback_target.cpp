#include "shell/oauth/callback_target.hpp"

#include <boost/url/encoding_opts.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <cctype>
#include <charconv>

#include "core/common/utf8.hpp"

namespace korvu::oauth {
namespace {

enum class Component { Path, Query, Fragment };

bool is_hex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// What RFC 3986 allows unescaped in a path segment, query or fragment:
// unreserved characters, sub-delims, ":", "@", "/", and "?" outside the path.
bool allowed_unescaped(char c, Component component) {
    constexpr std::string_view kMarks = "-._~!$&'()*+,;=:@/";
    if (std::isalnum(static_cast<unsigned char>(c)) || kMarks.find(c) != std::string_view::npos) {
        return true;
    }
    return c == '?' && component != Component::Path;
}

// Brings a target a browser-grade (WHATWG) parser would take into the stricter
// RFC 3986 form: what that parser percent-encodes or takes literally (blanks,
// quotes, braces, "|", a "%" without two hex digits) is percent-encoded, and a
// backslash in the path is a slash. The part before the first "/", "?", "#" or
// backslash continues the origin's port and is left alone.
std::string normalized_target(std::string_view target) {
    const auto start = target.find_first_of("/?#\\");
    if (start == std::string_view::npos) return std::string(target);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text(target.substr(0, start));
    auto component = Component::Path;
    for (size_t i = start; i < target.size(); ++i) {
        const char c = target[i];
        if (component == Component::Path && c == '\\') {
            text.push_back('/');
        } else if (component == Component::Path && c == '?') {
            component = Component::Query;
            text.push_back(c);
        } else if (component != Component::Fragment && c == '#') {
            component = Component::Fragment;
            text.push_back(c);
        } else if (c == '%' && i + 2 < target.size() && is_hex(target[i + 1]) &&
                   is_hex(target[i + 2])) {
            text.push_back(c);
        } else if (allowed_unescaped(c, component)) {
            text.push_back(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            text.push_back('%');
            text.push_back(kHex[byte >> 4]);
            text.push_back(kHex[byte & 0x0f]);
        }
    }
    return text;
}

// The checks RFC 3986 parsing leaves out and a WHATWG parser makes: a port fits
// in 16 bits, a path after an authority starts with "/", a host is not empty.
Status check_like_a_browser(const boost::urls::url_view& url) {
    if (url.encoded_host().empty()) return failure("empty host");
    const auto port = url.port();
    if (!port.empty()) {
        unsigned long number = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (error != std::errc() || end != port.data() + port.size() || number > 65535) {
            return failure("invalid port number");
        }
    }
    const auto path = url.encoded_path();
    if (!path.empty() && path.front() != '/') return failure("invalid port number");
    return {};
}

}  // namespace

Result<CallbackFields> parse_callback_query(std::string_view target) {
    const std::string text = std::string(kCallbackOrigin) + normalized_target(target);
    const auto parsed = boost::urls::parse_uri(text);
    if (!parsed) return failure(parsed.error().message());
    if (auto checked = check_like_a_browser(*parsed); !checked) return failure(checked.error());

    CallbackFields fields;
    if (!parsed->has_query()) return fields;
    for (const auto& field : parsed->params(boost::urls::encoding_opts(true))) {
        if (field.key.empty() && !field.has_value) continue;  // "&&"
        fields.insert_or_assign(utf8_lossy(field.key), utf8_lossy(field.value));
    }
    return fields;
}

Result<std::string> callback_outcome(const CallbackFields& fields,
                                     const std::optional<std::string>& expected_state) {
    if (expected_state) {
        const auto state = fields.find("state");
        if (state == fields.end() || state->second != *expected_state) {
            return failure("OAuth state mismatch");
        }
    }
    if (const auto code = fields.find("code"); code != fields.end()) return code->second;
    if (const auto error = fields.find("error"); error != fields.end()) {
        return failure("OAuth error: " + error->second);
    }
    return failure("Missing authorization code");
}

}  // namespace korvu::oauth

/*
 * Checks two URL filters against tables of inputs. address_opener_accepts takes mailto, tel, http
 * and https addresses whose rest starts with a word character and has at least two characters,
 * with the scheme in lower case at the very start. default_handler_scope_accepts takes text that
 * starts with one of the four scheme prefixes, whatever follows.
 */
#include "desktop/permissions/address_rules.hpp"

#include <gtest/gtest.h>

namespace korvu::desktop {
namespace {

TEST(AddressOpener, AcceptsOnlyMailTelephoneAndWebAddressesWithARest) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/a", true},
        {"http://127.0.0.1:8080/", true},
        {"https://_x", true},
        {"mailto:someone@example.com", true},
        {"tel:+4912345", false},  // "+" is not a word character
        {"tel:4912345", true},
        {"https://x", false},  // one letter and nothing else
        {"https://xy", true},  // a letter and one more character
        {"https://", false},
        {"https://-x.example", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {" https://example.com", false},  // anchored at the start
        {"HTTPS://example.com", false},   // the scheme is matched as written
        {"", false},
    };
    for (const auto& [target, accepted] : cases) {
        EXPECT_EQ(address_opener_accepts(target), accepted) << target;
    }
}

TEST(DefaultHandlerScope, AcceptsTheFourUrlPatterns) {
    // A bare "mailto:" passes here though the opener needs a rest; one slash or a doubled letter
    // in the scheme fails.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/a", true},
        {"http://x", true},
        {"mailto:a@b", true},
        {"tel:1", true},
        {"mailto:", true},
        {"file:///etc/passwd", false},
        {"ftp://example.com", false},
        {"/etc/passwd", false},
        {"https:/x", false},
        {"httpss://x", false},
        {"", false},
    };
    for (const auto& [url, accepted] : cases) {
        EXPECT_EQ(default_handler_scope_accepts(url), accepted) << url;
    }
}

}  // namespace
}  // namespace korvu::desktop

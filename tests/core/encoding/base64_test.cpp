#include "core/encoding/base64.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korvu {
namespace {

TEST(Base64, EncodesWithStandardAlphabetAndPadding) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"\xFB\xFF\xBF", "+/+/"},
        {std::string("\0\0\0", 3), "AAAA"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64_encode(bytes), text);
        EXPECT_EQ(base64_decode(text), bytes);
    }
}

TEST(Base64, RoundTripsEveryLengthAndByte) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        bytes.push_back(static_cast<char>(i * 7 + 3));
        EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes);
    }
}

TEST(Base64, RefusesAnythingButStrictStandardText) {
    const char* refused[] = {
        "Zg",            // padding missing
        "Zg=",           // padding short
        "Zm8",           // padding missing
        "Zm9v=",         // padding where none belongs
        "Zm9v====",      // a whole group of padding
        "Zg==Zg==",      // padding inside
        "Z===",          // too much padding
        "Zh==",          // leftover bits not zero (4 bits)
        "Zm9=",          // leftover bits not zero (2 bits)
        "Zm9v\n",        // white space
        " Zm9v",         // white space
        "Zm 9v",         // white space
        "-_-_",          // URL-safe alphabet
        "Zm9v\xC3\xA4",  // not ASCII
        "Z",
        "=",
        "==",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64_decode(text), std::nullopt);
    }
}

}  // namespace
}  // namespace korvu

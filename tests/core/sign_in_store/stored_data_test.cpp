/*
 * Checks the JSON text that stored_data_to_json writes and stored_data_from_json reads for the
 * single laravel_token field. The writer gives compact output with standard escapes. The reader
 * takes a top-level object with exactly one string laravel_token, or an array of exactly one
 * string, and rejects every other shape. The last test runs tokens through both functions and
 * expects them back unchanged.
 */
#include "core/sign_in_store/stored_data.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korvu {
namespace {

TEST(StoredData, WritesCompactJsonWithStandardEscapesAndRawUtf8) {
    EXPECT_EQ(stored_data_to_json({"abc"}), R"({"laravel_token":"abc"})");
    EXPECT_EQ(stored_data_to_json({""}), R"({"laravel_token":""})");
    EXPECT_EQ(stored_data_to_json({"q\"b\\n\n\t\x01/\xC3\xA4"}),
              "{\"laravel_token\":\"q\\\"b\\\\n\\n\\t\\u0001/\xC3\xA4\"}");
}

TEST(StoredData, ReadsTheObjectAndTheArrayForm) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"laravel_token":"abc"})", "abc"},
        {R"({"laravel_token":""})", ""},
        {" {\"laravel_token\" : \"abc\"} \n", "abc"},
        {R"({"other":1,"laravel_token":"abc","more":{"laravel_token":5,"x":[1,{"a":null}]}})",
         "abc"},
        {R"({"laravel_token":"abc","nested":[["laravel_token"]]})", "abc"},
        {R"({"laravel\u005ftoken":"abc"})", "abc"},
        {R"({"laravel_token":"\u00e4\n"})", "\xC3\xA4\n"},
        {R"(["abc"])", "abc"},
    };
    for (const auto& [text, token] : cases) {
        SCOPED_TRACE(text);
        auto data = stored_data_from_json(text);
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(data->laravel_token, token);
    }
}

TEST(StoredData, UnreadablePlaintextsGiveNothing) {
    // Wrong case, duplicate keys, non-string values, trailing text, arrays that are not one
    // string, a key found only in a nested object, and the byte 0xFF, which is never valid UTF-8,
    // all give nothing.
    const char* cases[] = {
        "",
        "null",
        "\"abc\"",
        "{}",
        R"({"Laravel_token":"abc"})",
        R"({"other":"abc"})",
        R"({"laravel_token":"a","laravel_token":"b"})",
        R"({"laravel_token":1})",
        R"({"laravel_token":null})",
        R"({"laravel_token":["abc"]})",
        R"({"laravel_token":{"x":"abc"}})",
        R"({"laravel_token":"abc"} x)",
        R"({"laravel_token":"abc"}{})",
        R"({"laravel_token":"abc")",
        "[]",
        R"(["abc","def"])",
        R"([1])",
        R"([["abc"]])",
        R"({"nested":{"laravel_token":"abc"}})",
        "{\"laravel_token\":\"\xFF\"}",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(stored_data_from_json(text), std::nullopt);
    }
}

TEST(StoredData, WrittenTextReadsBack) {
    // The empty token, a long one, and non-ASCII bytes ending in a quote and a backslash must all
    // come back byte for byte after escaping and reading.
    for (const std::string& token :
         {std::string(), std::string(5000, 'x'), std::string("\xE6\x97\xA5\xF0\x9F\x94\x91\"\\")}) {
        EXPECT_EQ(stored_data_from_json(stored_data_to_json({token})), StoredData{token});
    }
}

}  // namespace
}  // namespace korvu

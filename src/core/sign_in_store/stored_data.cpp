/*
 * Converts the sign-in record to and from JSON text. Writing builds a one-key object. Reading
 * sends the text through nlohmann's SAX parser into StoredDataReader, which tracks nesting depth
 * and the top-level form and keeps only the token, without building a tree. A parse that stops
 * early, or a reader that recorded a failure, gives nothing.
 */
#include "core/sign_in_store/stored_data.hpp"

#include <nlohmann/json.hpp>

namespace korvu {
namespace {

constexpr const char* kTokenKey = "laravel_token";

// Walks the JSON events once: the top level must be an object or an array,
// and only the events at depth 1 matter; anything deeper belongs to a value
// that is skipped.
class StoredDataReader : public nlohmann::json_sax<nlohmann::json> {
  public:
    // An object without the token key closes cleanly but still gives nothing, because token_ was
    // never set.
    std::optional<StoredData> result() const {
        if (failed_ || !finished_ || !token_) return std::nullopt;
        return StoredData{*token_};
    }

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t&) override { return scalar(); }
    bool binary(binary_t&) override { return scalar(); }

    bool string(string_t& value) override {
        // At depth 0 this is a bare top-level string, which scalar rejects; deeper strings belong
        // to skipped values.
        if (depth_ != 1) return scalar();
        if (form_ == Form::Object) {
            // Strings at depth 1 that do not follow the token key are values of other keys, which
            // are ignored.
            if (!expecting_token_) return true;
            expecting_token_ = false;
            token_ = std::move(value);
            return true;
        }
        // Array form: the one element is the token.
        if (elements_++ > 0) return fail();
        token_ = std::move(value);
        return true;
    }

    bool start_object(std::size_t) override { return open(Form::Object); }
    bool start_array(std::size_t) override { return open(Form::Array); }

    bool key(string_t& name) override {
        if (depth_ != 1) return true;
        if (name != kTokenKey) return true;
        // For example {"laravel_token":"a","laravel_token":"b"} fails on the second key.
        if (token_ || expecting_token_) return fail();  // the key twice
        expecting_token_ = true;
        return true;
    }

    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return fail();
    }

  private:
    enum class Form { None, Object, Array };

    bool scalar() {
        if (depth_ == 0) return fail();  // a bare value at the top
        if (depth_ > 1) return true;
        // For example, {"laravel_token":5} fails here because the key is waiting for a string,
        // while {"other":5} passes.
        if (form_ == Form::Object) return expecting_token_ ? fail() : true;
        return fail();  // array form: its element must be the token text
    }

    bool open(Form form) {
        if (depth_ == 0) {
            form_ = form;
        } else if (depth_ == 1) {
            // A nested object or array as the token's value fails, and so does any nested element
            // in the array form.
            if (form_ == Form::Object && expecting_token_) return fail();
            if (form_ == Form::Array) return fail();
        }
        ++depth_;
        return true;
    }

    bool close() {
        --depth_;
        // finished_ records that the top-level value closed; strict parsing then rejects anything
        // after it except white space.
        if (depth_ == 0) finished_ = true;
        return true;
    }

    bool fail() {
        failed_ = true;
        return false;
    }

    Form form_ = Form::None;
    int depth_ = 0;
    bool expecting_token_ = false;
    std::size_t elements_ = 0;
    std::optional<std::string> token_;
    bool finished_ = false;
    bool failed_ = false;
};

}  // namespace

std::string stored_data_to_json(const StoredData& data) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object[kTokenKey] = data.laravel_token;
    // The replace handler writes invalid UTF-8 in the token as U+FFFD instead of throwing, and
    // ensure_ascii false leaves other text as UTF-8.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<StoredData> stored_data_from_json(std::string_view text) {
    StoredDataReader reader;
    const bool complete = nlohmann::json::sax_parse(
        text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json, /*strict=*/true);
    // sax_parse returns false when a handler returned false or the input was not a complete JSON
    // value.
    if (!complete) return std::nullopt;
    return reader.result();
}

}  // namespace korvu

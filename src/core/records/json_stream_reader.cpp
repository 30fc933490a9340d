/*
 * Feeds record frames from two sources. For JSON text, nlohmann's SAX parser reads through
 * CountingIterator, which advances TextReader's shared byte counter; each handler works out the
 * token's byte span from that counter and the previous token's end, sets TextCursor and calls the
 * innermost frame, or RootFrame, which passes the value to the caller's Slot. A frame that answers
 * null from open makes the reader skip that container by counting nesting depth. For parsed
 * values, walk recurses over the json tree with a ValueCursor whose messages carry no position.
 * The first failing Status is stored, and a false return stops the parse.
 */
#include "core/records/json_stream_reader.hpp"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "core/common/utf8.hpp"

namespace korvu::json_read {

std::string position_suffix(std::string_view text, std::size_t offset) {
    // Clamping keeps substr within the text for offsets past its end.
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t line_feed = before.rfind('\n');
    const std::size_t line_start = line_feed == std::string_view::npos ? 0 : line_feed + 1;
    const auto line = 1 + std::count(before.begin(), before.end(), '\n');
    return " at line " + std::to_string(line) + " column " + std::to_string(offset - line_start);
}

namespace {

// JSON white space is exactly these four bytes.
bool is_blank(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

std::size_t skip_blanks(std::string_view text, std::size_t i) {
    while (i < text.size() && is_blank(text[i])) ++i;
    return i;
}

// Hands the single value of a document to the caller's slot.
class RootFrame final : public Frame {
  public:
    explicit RootFrame(const Slot& slot) : slot_(slot) {}
    // The parser and walk call key and close only on frames they opened, never on this root frame,
    // so these two do nothing.
    Status key(std::string, const Cursor&) override { return {}; }
    Status scalar(Scalar&& value, const Cursor& cursor) override {
        return slot_.scalar(std::move(value), cursor);
    }
    Result<FramePtr> open(bool is_object, const Cursor& cursor) override {
        return slot_.open(is_object, cursor);
    }
    Status close(const Cursor&) override { return {}; }

  private:
    // A reference: the caller's Slot must outlive the reader that holds this frame.
    const Slot& slot_;
};

// ---- JSON text --------------------------------------------------------------

// Positions of the token the parser reported last, in serde_json's manner: a
// fault is placed after the bytes consumed when it was found.
class TextCursor final : public Cursor {
  public:
    explicit TextCursor(std::string_view text) : text_(text) {}

    std::string at_end(std::string message) const override {
        return message + position_suffix(text_, end_);
    }
    std::string at_begin(std::string message) const override {
        return message + position_suffix(text_, begin_);
    }
    std::string after_key(std::string message) const override {
        // The position skips any blanks after the key's end, so it lands on the next token.
        return message + position_suffix(text_, skip_blanks(text_, end_));
    }
    std::string extra_element() const override {
        // The position is one byte into the extra element, clamped to the text's end.
        return "trailing characters" + position_suffix(text_, std::min(text_.size(), begin_ + 1));
    }
    // The parser gives no array length ahead of its elements, so text reads always answer 0.
    std::size_t opened_length() const override { return 0; }

    void set(std::size_t begin, std::size_t end) {
        begin_ = begin;
        end_ = end;
    }

  private:
    std::string_view text_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// Walks the text for the parser, counting the bytes it has taken.
class CountingIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    CountingIterator(const char* at, std::size_t* taken) : at_(at), taken_(taken) {}

    const char& operator*() const { return *at_; }
    CountingIterator& operator++() {
        ++at_;
        // Every copy holds the same counter pointer, so each step of any copy counts toward the
        // bytes the parser has taken.
        ++*taken_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    // Only the position is compared, so the counter plays no part in finding the end of input.
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

  private:
    const char* at_ = nullptr;
    std::size_t* taken_ = nullptr;
};

// Receives the parser's events and feeds them to the frames.
class TextReader {
  public:
    using json = nlohmann::json;

    TextReader(std::string_view text, const Slot& root) : text_(text), cursor_(text), root_(root) {}

    // The address handed to both CountingIterators, so the parser's reading advances taken_
    // directly.
    std::size_t* taken() { return &taken_; }
    // End of the last token reported, from which read_json_text looks for trailing characters.
    std::size_t value_end() const { return last_end_; }
    std::optional<std::string>& fault() { return failure_; }

    bool null() { return scalar(Scalar{}, literal_end()); }
    bool boolean(bool value) {
        Scalar s;
        s.kind = Scalar::Kind::boolean;
        s.boolean = value;
        return scalar(std::move(s), literal_end());
    }
    bool number_integer(json::number_integer_t value) {
        Scalar s;
        s.kind = Scalar::Kind::signed_integer;
        s.signed_integer = value;
        return scalar(std::move(s), number_end());
    }
    bool number_unsigned(json::number_unsigned_t value) {
        Scalar s;
        s.kind = Scalar::Kind::unsigned_integer;
        s.unsigned_integer = value;
        return scalar(std::move(s), number_end());
    }
    bool number_float(json::number_float_t value, const json::string_t&) {
        Scalar s;
        s.kind = Scalar::Kind::floating;
        s.floating = value;
        return scalar(std::move(s), number_end());
    }
    bool string(json::string_t& value) {
        Scalar s;
        s.kind = Scalar::Kind::string;
        s.string = std::move(value);
        return scalar(std::move(s), literal_end());
    }
    // Returning false with no stored fault makes read_json_text fall back to its generic
    // "unreadable JSON text" message.
    bool binary(json::binary_t&) { return false; }  // never met in JSON text

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& key) {
        // last_end_ moves even while skipping, so the next value's start is found after this key.
        last_end_ = taken_;
        if (skipping_ > 0) return true;
        cursor_.set(last_end_, last_end_);
        // Not skipping here means the enclosing object opened a frame, so frames_ is not empty.
        return check(frames_.back()->key(std::move(key), cursor_));
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        std::string what = error.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: <reason>"
        std::size_t reason = what.find("column ");
        // Keeps only the reason after "column N: ", or after "] " when no column is given; the
        // parser's own position is dropped and replaced by a byte-based one.
        reason = reason == std::string::npos ? what.find("] ") : what.find(": ", reason);
        if (reason != std::string::npos) what = what.substr(reason + 2);
        // The parser quotes the bytes it read last, which need not be UTF-8.
        failure_ = utf8_lossy(what) + position_suffix(text_, taken_);
        return false;
    }

  private:
    // Strings and literals end where the parser stopped reading.
    std::pair<std::size_t, std::size_t> literal_end() const { return {value_begin(), taken_}; }

    // The parser reads one byte past a number, so its end is found from its start.
    std::pair<std::size_t, std::size_t> number_end() const {
        // Example: in "[12,3]" the previous token ends at 1, so the scan runs from 1 over '1' and
        // '2' and stops at ',', giving the span {1, 3} even though the parser has already read the
        // comma.
        const std::size_t begin = value_begin();
        std::size_t end = begin;
        while (end < text_.size() &&
               std::string_view("+-.eE0123456789").find(text_[end]) != std::string_view::npos) {
            ++end;
        }
        return {begin, end};
    }

    // A value starts after the blanks and the one comma or colon that follow
    // the previous token.
    std::size_t value_begin() const {
        std::size_t i = skip_blanks(text_, last_end_);
        // Example: in {"a": 5}, if the key ended at 4, the colon there is skipped, then the blank,
        // and the value starts at 6.
        if (i < text_.size() && (text_[i] == ',' || text_[i] == ':')) i = skip_blanks(text_, i + 1);
        return i;
    }

    // Outside any container the root frame takes the value.
    Frame& current() { return frames_.empty() ? static_cast<Frame&>(root_) : *frames_.back(); }

    bool scalar(Scalar&& value, std::pair<std::size_t, std::size_t> span) {
        last_end_ = span.second;
        // Values inside a skipped container are dropped, but last_end_ still advances so later
        // spans stay right.
        if (skipping_ > 0) return true;
        cursor_.set(span.first, span.second);
        return check(current().scalar(std::move(value), cursor_));
    }

    bool open(bool is_object) {
        last_end_ = taken_;
        // Each container opened inside a skipped one adds a level and each close removes one.
        // Example: skipping [[1],2] goes 1, 2, 1, 0, and reading resumes after its closing
        // bracket.
        if (skipping_ > 0) {
            ++skipping_;
            return true;
        }
        // The span is the single bracket byte just read.
        cursor_.set(taken_ - 1, taken_);
        Result<FramePtr> frame = current().open(is_object, cursor_);
        if (!frame) return check(korvu::failure(std::move(frame.error())));
        if (*frame) {
            frames_.push_back(std::move(*frame));
        } else {
            // A null frame means the caller does not want this container; its contents are only
            // checked for being well-formed.
            skipping_ = 1;
        }
        return true;
    }

    bool close() {
        last_end_ = taken_;
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        cursor_.set(taken_ - 1, taken_);
        // The frame closes while it is still on the stack, so it can report faults such as missing
        // fields; it is popped even on failure, since a failure stops the parse.
        Status closed = frames_.back()->close(cursor_);
        frames_.pop_back();
        return check(closed);
    }

    // Storing the first error and answering false makes sax_parse stop at once, so later text is
    // never looked at.
    bool check(const Status& status) {
        if (status) return true;
        failure_ = status.error();
        return false;
    }

    std::string_view text_;
    TextCursor cursor_;
    RootFrame root_;
    std::vector<FramePtr> frames_;
    std::size_t taken_ = 0;
    std::size_t last_end_ = 0;
    int skipping_ = 0;
    std::optional<std::string> failure_;
};

// ---- parsed values ----------------------------------------------------------

class ValueCursor final : public Cursor {
  public:
    std::string at_end(std::string message) const override { return message; }
    std::string at_begin(std::string message) const override { return message; }
    std::string after_key(std::string message) const override { return message; }
    // enclosing_length is the size of the array whose element is being walked; walk sets it around
    // each element.
    std::string extra_element() const override {
        return invalid_length_message(enclosing_length, "fewer elements in array");
    }
    std::size_t opened_length() const override { return opened; }

    std::size_t enclosing_length = 0;
    std::size_t opened = 0;
};

// Null and discarded values keep the default null kind; binary values become bytes with no content
// copied.
Scalar scalar_of(const nlohmann::json& value) {
    Scalar s;
    switch (value.type()) {
        case nlohmann::json::value_t::boolean:
            s.kind = Scalar::Kind::boolean;
            s.boolean = value.get<bool>();
            break;
        case nlohmann::json::value_t::number_integer:
            s.kind = Scalar::Kind::signed_integer;
            s.signed_integer = value.get<std::int64_t>();
            break;
        case nlohmann::json::value_t::number_unsigned:
            s.kind = Scalar::Kind::unsigned_integer;
            s.unsigned_integer = value.get<std::uint64_t>();
            break;
        case nlohmann::json::value_t::number_float:
            s.kind = Scalar::Kind::floating;
            s.floating = value.get<double>();
            break;
        case nlohmann::json::value_t::string:
            s.kind = Scalar::Kind::string;
            s.string = value.get<std::string>();
            break;
        case nlohmann::json::value_t::binary:
            s.kind = Scalar::Kind::bytes;
            break;
        default:
            break;  // null, discarded
    }
    return s;
}

// Feeds `value` to `frame` as the next value inside it. Skipped containers are
// not walked, so the depth is that of the records being read.
Status walk(const nlohmann::json& value, Frame& frame, ValueCursor& cursor) {
    if (!value.is_object() && !value.is_array()) return frame.scalar(scalar_of(value), cursor);
    // The element count is set before open, so the frame can check an array's length before any
    // element arrives.
    cursor.opened = value.is_array() ? value.size() : 0;
    Result<FramePtr> opened = frame.open(value.is_object(), cursor);
    if (!opened) return failure(std::move(opened.error()));
    // A null frame skips the container, and its members are never visited.
    if (!*opened) return {};
    Frame& inner = **opened;
    // Saved so that after each element the enclosing array's size is back in place for its own
    // extra_element message.
    const std::size_t outer_length = cursor.enclosing_length;
    if (value.is_object()) {
        // items() on nlohmann::json visits keys in its map order, which gives the ascending key
        // order of value reads.
        for (const auto& [key, member] : value.items()) {
            if (Status status = inner.key(key, cursor); !status) return status;
            if (Status status = walk(member, inner, cursor); !status) return status;
        }
    } else {
        for (const auto& element : value) {
            cursor.enclosing_length = value.size();
            Status status = walk(element, inner, cursor);
            cursor.enclosing_length = outer_length;
            if (!status) return status;
        }
    }
    return inner.close(cursor);
}

}  // namespace

Status read_json_text(std::string_view text, const Slot& root) {
    // A byte order mark is not JSON white space.
    if (text.starts_with("\xEF\xBB\xBF")) {
        return failure("expected value" + position_suffix(text, 1));
    }
    TextReader reader(text, root);
    const CountingIterator first(text.data(), reader.taken());
    const CountingIterator last(text.data() + text.size(), reader.taken());
    // strict false makes the parser stop after the first value instead of demanding the end of
    // input; trailing text is checked below with its own message.
    const bool parsed =
        nlohmann::json::sax_parse(first, last, &reader, nlohmann::json::input_format_t::json,
                                  /*strict=*/false);
    if (!parsed) {
        // With no fault stored, as after a binary event, the message is placed at the bytes taken
        // so far.
        return failure(reader.fault().value_or("unreadable JSON text" +
                                               position_suffix(text, *reader.taken())));
    }
    const std::size_t rest = skip_blanks(text, reader.value_end());
    // Adding one turns the 0-based offset into the 1-based column. Example: "{"a":1} x" ends its
    // value at 7, the blank takes it to 8, and the message says column 9.
    if (rest < text.size()) return failure("trailing characters" + position_suffix(text, rest + 1));
    return {};
}

Status read_json_value(const nlohmann::json& value, const Slot& root) {
    RootFrame frame(root);
    ValueCursor cursor;
    return walk(value, frame, cursor);
}

}  // namespace korvu::json_read

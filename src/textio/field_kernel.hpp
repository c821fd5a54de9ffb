#pragma once
// The field rules over bytes already in memory. A field is normally one line
// without its line end, leading blanks and trailing spaces; a comma ends it
// early and a double quote opens a field that runs to the next one. The
// kernel takes a block of bytes and carries what it holds of a field from one
// block to the next; where the blocks come from (a file, reads at offsets, a
// pipe) is its caller's business.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "textio/byte_scan.hpp"

namespace bramwick {

// The longest field that can be read: one less than the longest string.
inline constexpr std::size_t maxFieldLength = 32766;

// An unquoted field's collected bytes without their leading blanks and
// trailing spaces; or, when they begin with a double quote after the blanks,
// what follows it up to the next one.
inline std::string_view unquotedValue(std::string_view bytes) {
    std::size_t first = 0;
    while (first < bytes.size() && (bytes[first] == ' ' || bytes[first] == '\t')) {
        ++first;
    }
    bytes.remove_prefix(first);
    if (!bytes.empty() && bytes.front() == '"') {
        bytes.remove_prefix(1);
        return bytes.substr(0, bytes.find('"'));
    }
    std::size_t length = bytes.size();
    while (length > 0 && bytes[length - 1] == ' ') {
        --length;
    }
    return bytes.substr(0, length);
}

class FieldKernel {
  public:
    enum class Stop : std::uint8_t {
        Field,       // a field is complete: value() and next()
        NeedsBytes,  // the block is used up, between fields or inside one
        NoField,     // the text ended with nothing but spaces since the last field
    };

    // Holds room for the longest field: raises std::bad_alloc without it.
    FieldKernel();

    // Reads on from bytes[at] in a block of `length` bytes, followed by
    // scanPadding readable bytes; the field under way, if any, goes on from
    // the last block. With `textEnds`, nothing follows the block.
    Stop read(const char* bytes, std::size_t at, std::size_t length, bool textEnds);

    // After Stop::Field: where the next field may begin, and the value:
    // followed by fieldPadding readable bytes, valid until the next read or
    // until the block changes. Empty when the field was too long.
    std::size_t next() const { return next_; }
    std::string_view value() const { return value_; }
    // More than maxFieldLength bytes were collected: after Stop::Field, and
    // already while the field goes on.
    bool tooLong() const { return tooLong_; }

    // Between fields: the end of the run of empty fields from bytes[at] on
    // (a comma, a CR and its LF, a pair of double quotes with the spaces and
    // the comma or CR after it, and the spaces before each), as far as their
    // ends are in the block; `at` where the next field has something in it.
    // For a reader that wants only fields with something in them: a run of
    // empty fields read one at a time would cost a read each.
    static std::size_t passOverEmptyFields(const char* bytes, std::size_t at, std::size_t length);

    // A field has begun and not ended (after Stop::NeedsBytes).
    bool inField() const { return state_ != State::Between; }

    // Forgets the field under way: the next read begins between fields.
    void restart() { state_ = State::Between; }

  private:
    enum class State : std::uint8_t {
        Between,        // spaces before a field are passed over
        Quoted,         // collecting up to the closing quote
        AfterQuote,     // spaces after it, then a comma or a line end
        Unquoted,       // collecting up to a comma or a CR
        AfterLineFeed,  // an LF was dropped: the LFs after it and one CR go too
        AfterCr,        // the field ended at a CR: an LF right after it is taken too
    };

    void begin(bool quoted);
    // The work of one state from bytes[at] on: a stop to give back, or none
    // when the next state goes on from the new `at`.
    std::optional<Stop> between(const char* bytes, std::size_t& at, std::size_t length,
                                bool textEnds);
    std::optional<Stop> quoted(const char* bytes, std::size_t& at, std::size_t length,
                               bool textEnds);
    std::optional<Stop> afterQuote(const char* bytes, std::size_t& at, std::size_t length,
                                   bool textEnds);
    std::optional<Stop> unquoted(const char* bytes, std::size_t& at, std::size_t length,
                                 bool textEnds);
    std::optional<Stop> afterLineFeed(const char* bytes, std::size_t& at, std::size_t length,
                                      bool textEnds);
    Stop finish(std::size_t at);
    Stop useUp(std::size_t length, bool textEnds);
    void collect(std::size_t from, std::size_t to);
    void keepRun();

    State state_ = State::Between;
    bool quoted_ = false;
    bool tooLong_ = false;
    const char* block_ = nullptr;  // the block being read
    // The field's bytes are carried_ bytes of carry_, then the run of
    // runLength_ bytes of the block at runStart_. The run is copied only when
    // the field leaves it (a dropped byte, the end of the block), so a field
    // inside one block costs no copy.
    std::vector<char> carry_;
    std::size_t carried_ = 0;
    std::size_t runStart_ = 0;
    std::size_t runLength_ = 0;
    std::size_t next_ = 0;
    std::string_view value_;
};

}  // namespace bramwick

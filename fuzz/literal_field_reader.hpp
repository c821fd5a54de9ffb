#pragma once
// The field reader written the slow, literal way: one byte taken or put back
// at a time from the whole file in memory. The fuzz targets hold the real
// reader, with its block scans, to the same fields.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/run_error.hpp"

namespace bramwick::fuzz {

struct LiteralField {
    std::string value;
    bool quoted = false;
    bool tooLong = false;  // more than maxFieldLength bytes were collected
};

class LiteralFieldReader {
  public:
    explicit LiteralFieldReader(std::string_view bytes) : bytes_(bytes) {}

    bool atEndOfFile();
    // No field when nothing but spaces was left before the end.
    std::optional<LiteralField> readField();

  private:
    static constexpr int end = -1;

    int take();
    void putBack() { --position_; }
    void finishLineEnd();
    void collect(LiteralField& field, int byte) const;

    std::string_view bytes_;
    std::size_t position_ = 0;
    bool endOfFile_ = false;
};

}  // namespace bramwick::fuzz

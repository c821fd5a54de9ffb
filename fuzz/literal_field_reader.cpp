/*
 * Splits a byte string into fields one byte at a time, putting a byte back when it belongs to the
 * next read. A field that opens with a quote is read up to its closing quote and keeps commas and
 * line ends. Any other field is gathered up to a comma, a CR or the end, and trimmed only
 * afterwards.
 */
#include "literal_field_reader.hpp"

#include "textio/input_file.hpp"

namespace bramwick::fuzz {

int LiteralFieldReader::take() {
    if (endOfFile_) {
        return end;
    }
    if (position_ == bytes_.size()) {
        endOfFile_ = true;
        return end;
    }
    const auto byte = static_cast<unsigned char>(bytes_[position_++]);
    // This byte ends the file even when more bytes follow it.
    if (byte == 0x1A) {
        putBack();
        endOfFile_ = true;
        return end;
    }
    return byte;
}

// Spaces are not skipped here, so with only spaces left this says false and readField then returns
// nothing.
bool LiteralFieldReader::atEndOfFile() {
    if (take() == end) {
        return true;
    }
    putBack();
    return false;
}

// After a CR: an LF is used up with it, any other byte waits for the next read.
void LiteralFieldReader::finishLineEnd() {
    const int byte = take();
    if (byte != end && byte != '\n') {
        putBack();
    }
}

void LiteralFieldReader::collect(LiteralField& field, int byte) const {
    // A value of exactly maxFieldLength is not too long; bytes beyond it are dropped while reading
    // goes on to the field's end.
    if (field.value.size() == maxFieldLength) {
        field.tooLong = true;
        return;
    }
    field.value += static_cast<char>(byte);
}

std::optional<LiteralField> LiteralFieldReader::readField() {
    int byte = take();
    while (byte == ' ') {
        byte = take();
    }
    if (byte == end) {
        return std::nullopt;
    }
    LiteralField field;
    if (byte == '"') {
        field.quoted = true;
        for (byte = take(); byte != end && byte != '"'; byte = take()) {
            if (byte != 0) {
                collect(field, byte);
            }
        }
        if (byte == end) {
            return field;
        }
        // The separator is used up with the field, but other text is not: "ab"cd gives ab, and cd
        // starts the next field.
        do {
            byte = take();
        } while (byte == ' ');
        if (byte == '\r') {
            finishLineEnd();
        } else if (byte != end && byte != ',') {
            putBack();
        }
        return field;
    }

    for (;;) {
        if (byte == end || byte == ',') {
            break;
        }
        if (byte == '\r') {
            finishLineEnd();
            break;
        }
        // The field goes on after these: ab LF CR cd reads as abcd, though a second CR would end
        // it at ab.
        if (byte == '\n') {
            // Dropped with the LFs after it and one CR after those.
            do {
                byte = take();
            } while (byte == '\n');
            if (byte == '\r') {
                byte = take();
            }
            continue;
        }
        if (byte != 0) {
            collect(field, byte);
        }
        byte = take();
    }

    std::string_view value = field.value;
    const std::size_t first = value.find_first_not_of(" \t");
    value.remove_prefix(first == std::string_view::npos ? value.size() : first);
    // A quote can still lead here when a tab, or a dropped NUL or LF, came before it: a tab and
    // then "ab"cd becomes ab, with quoted left unset.
    if (!value.empty() && value.front() == '"') {
        value.remove_prefix(1);
        value = value.substr(0, value.find('"'));
    } else {
        const std::size_t last = value.find_last_not_of(' ');
        value = value.substr(0, last == std::string_view::npos ? 0 : last + 1);
    }
    field.value = std::string(value);
    return field;
}

}  // namespace bramwick::fuzz

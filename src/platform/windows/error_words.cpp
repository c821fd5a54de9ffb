/*
 * Fetches the system's message for an error code, copies it into a string and trims its end.
 */
#include "platform/windows/error_words.hpp"

#include "platform/windows/windows_api.hpp"

namespace bramwick {

std::string errorWords(unsigned long error) {
    char* text = nullptr;
    // With ALLOCATE_BUFFER the system makes the buffer and stores its address in `text`, hence the
    // cast; LocalFree must release it, after the copy.
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string words = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
    ::LocalFree(text);
    // Windows ends its words with a full stop and a line end.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                              words.back() == '.')) {
        words.pop_back();
    }
    return words;
}

}  // namespace bramwick

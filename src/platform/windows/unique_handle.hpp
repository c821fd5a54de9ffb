#pragma once
// An owned Windows handle, closed when it goes out of scope.

#include "platform/windows/windows_api.hpp"

#include <utility>

namespace bramwick {

class UniqueHandle {
  public:
    UniqueHandle() = default;
    // CreateFileW fails with INVALID_HANDLE_VALUE, other calls with null: both are empty.
    explicit UniqueHandle(HANDLE handle)
        : handle_(handle == nullptr ? INVALID_HANDLE_VALUE : handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    // Closes quietly: a failure here has no one left to report to.
    void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
        }
        handle_ = handle == nullptr ? INVALID_HANDLE_VALUE : handle;
    }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace bramwick

#pragma once
// Whether a library of the tests' may be loaded into a run of the program
// ahead of its own (LD_PRELOAD): not where valgrind or a sanitizer loads its
// own library there, which it would push aside.

#include <cstdlib>
#include <string_view>

namespace bramwick::testing {

inline bool preloadIsOurs() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return false;
#endif
#endif
    const char* preload = std::getenv("LD_PRELOAD");
    return preload == nullptr || std::string_view(preload).empty();
}

}  // namespace bramwick::testing

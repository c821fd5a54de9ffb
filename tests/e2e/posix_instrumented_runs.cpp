/*
 * Tells tests from compiler macros and LD_PRELOAD whether a sanitizer or valgrind is at work in
 * this process.
 */
#include "e2e/instrumented_runs.hpp"

#include <cstdlib>
#include <string_view>

namespace bramwick::testing {

namespace {

// GCC defines the macros; Clang answers __has_feature, nested so that other preprocessors never
// parse it.
bool underSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return false;
}

std::string_view preloaded() {
    const char* preload = std::getenv("LD_PRELOAD");
    // A string_view must not be built from null.
    return preload != nullptr ? preload : "";
}

}  // namespace

// Other preloaded libraries do not matter here, unlike in preloadIsOurs().
bool addressSpaceIsOurs() {
    return !underSanitizer() && preloaded().find("vgpreload") == std::string_view::npos;
}

bool preloadIsOurs() {
    return !underSanitizer() && preloaded().empty();
}

}  // namespace bramwick::testing

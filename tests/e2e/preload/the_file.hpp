#pragma once
// What the libraries loaded into a run of the program (LD_PRELOAD) share: the
// file they act on, named by the end of its path in an environment variable,
// and the call that they stand in front of.

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace bramwick::preload {

// The path of `fd` where it ends with what `variable` says; empty otherwise.
inline std::string theFile(int fd, const char* variable) {
    const char* wanted = std::getenv(variable);
    if (wanted == nullptr) {
        return {};
    }
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target);
    if (length <= 0) {
        return {};
    }
    const std::string_view path(target, static_cast<std::size_t>(length));
    return path.ends_with(std::string_view(wanted)) ? std::string(path) : std::string();
}

// The function of that name that the library stands in front of.
template <typename Function>
Function* next(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

// Milliseconds since `first` was first asked for (which sets it).
inline long long millisecondsSince(std::atomic<long long>& first) {
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    long long unset = 0;
    first.compare_exchange_strong(unset, now());
    return now() - first.load();
}

}  // namespace bramwick::preload

// Another program that holds a file open, as a board's reader holds the
// bulletin that it shows a caller: bramwick_file_holder FILE SHARING
// MILLISECONDS opens FILE for reading, sharing it for reading alone ("read")
// or not at all ("none"), says "held" on standard output once it holds it,
// and lets go after MILLISECONDS.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: bramwick_file_holder FILE read|none MILLISECONDS\n", stderr);
        return 2;
    }
    const std::string_view sharing = argv[2];
    const HANDLE file =
        ::CreateFileA(argv[1], GENERIC_READ, sharing == "read" ? FILE_SHARE_READ : 0, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "bramwick_file_holder: cannot open %s: error %lu\n", argv[1],
                     ::GetLastError());
        return 1;
    }
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    ::Sleep(static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)));
    ::CloseHandle(file);
    return 0;
}

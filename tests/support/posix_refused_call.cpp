#include "support/refused_call.hpp"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>

namespace bramwick::testing {

namespace {

// Makes the calls of system call `number` whose argument `argument` holds all
// of `bits` end in `action`.
bool filterSystemCall(long number, std::uint32_t action, unsigned argument, std::uint32_t bits) {
    // The low half of a 64-bit argument.
    const auto low = static_cast<std::uint32_t>(
        offsetof(seccomp_data, args) + argument * sizeof(std::uint64_t) +
        (std::endian::native == std::endian::little ? 0 : sizeof(std::uint32_t)));
    std::array<sock_filter, 7> program = {{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(number), 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, bits),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, bits, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, action),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    }};
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // Without it only a process with CAP_SYS_ADMIN may set a filter.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return false;
    }
    return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace

bool refuseSystemCall(long number, int error, unsigned argument, std::uint32_t bits) {
    return filterSystemCall(number,
                            static_cast<std::uint32_t>(SECCOMP_RET_ERRNO) |
                                (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA),
                            argument, bits);
}

bool killAtSystemCall(long number) {
    return filterSystemCall(number, SECCOMP_RET_KILL_PROCESS, 0, 0);
}

bool refuseUnnamedFiles() {
    // O_TMPFILE holds O_DIRECTORY, which other opens use too.
    return refuseSystemCall(SYS_openat, EOPNOTSUPP, 2,
                            static_cast<std::uint32_t>(O_TMPFILE & ~O_DIRECTORY));
}

}  // namespace bramwick::testing

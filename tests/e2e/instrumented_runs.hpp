#pragma once
// Whether a run of the built program has its process to itself: valgrind
// and the sanitizers load a library of their own first and reserve much of
// the address space, so that a test's own preload or a small limit on the
// address space (ulimit -v) would measure them, not the program.

namespace bramwick::testing {

// False under valgrind and the address or thread sanitizer.
bool addressSpaceIsOurs();
// False where a library is preloaded already (valgrind) or a sanitizer
// stands in front of the C library.
bool preloadIsOurs();

}  // namespace bramwick::testing

# Cross build for Linux on another processor with Debian's cross toolchain
# for `bramwick_triple` (g++-<triple>), which the toolchain file of each
# processor sets before it includes this one. The programs run under
# qemu-user (qemu-`bramwick_qemu`), started by the toolchain's own loader
# (`bramwick_loader`) on its libraries: qemu's -L would also take every
# absolute path that names a folder of the toolchain's (/, /usr) there.
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_C_COMPILER NAMES ${bramwick_triple}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${bramwick_triple}-g++ REQUIRED)

set(bramwick_target_root /usr/${bramwick_triple})
set(CMAKE_FIND_ROOT_PATH ${bramwick_target_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(BRAMWICK_QEMU NAMES qemu-${bramwick_qemu})
    if(BRAMWICK_QEMU)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${BRAMWICK_QEMU} ${bramwick_target_root}/lib/${bramwick_loader}
            --library-path ${bramwick_target_root}/lib)
    endif()
endif()

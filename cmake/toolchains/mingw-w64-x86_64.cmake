# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64).
# The posix thread model gives the standard library its threads and atomics;
# the win32 one is taken where it is the only one installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${mingw_triple}-gcc-posix ${mingw_triple}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${mingw_triple}-g++-posix ${mingw_triple}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${mingw_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs run under Wine, in a prefix of the build's own, quietly: no
# debug channels, and no offer to install Mono or Gecko.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(BRAMWICK_WINE NAMES wine64 wine PATHS /usr/lib/wine)
    find_program(BRAMWICK_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine)
    if(BRAMWICK_WINE)
        set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix
            WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= ${BRAMWICK_WINE})
    endif()
endif()
